#pragma once
// The album multi-picker: a grid of the album's photos (3 columns by default) from which
// the user chooses up to a maximum count; the delegate receives the chosen images or
// hears a cancel. The screens hide the status bar while it shows.
//
// A stand-in: the album's photos are scripted (setAlbumImages), else they are the pictures
// of DevicePictures' folder. Its screen shows them as a grid under a bar with 取消; a tap
// chooses a photo or takes it back (chosen photos show their place in the choice), beyond
// the maximum count a tap is refused with a note; the bottom bar counts the choice
// ("已选 n/m") beside 完成, which confirms it. Tests and hosts may also choose / cancel.

#include <memory>
#include <string>
#include <vector>

#include "OptionalMethods.h"
#include "UIImage.h"
#include "UIViewController.h"

class AlbumPickerController;

enum class AlbumPickerDelegateOp { DidFinishPicking, DidCancel };

class AlbumPickerDelegate : public OptionalMethods<AlbumPickerDelegateOp> {
public:
    virtual void albumPickerDidFinishPicking(AlbumPickerController& /*picker*/,
                                             const std::vector<std::shared_ptr<UIImage>>&) {}
    virtual void albumPickerDidCancel(AlbumPickerController& /*picker*/) {}
};

class AlbumPickerController : public UIViewController {
public:
    std::string className() const override { return "AlbumPickerController"; }

    // The photos every album picker shows, in order.
    static void setAlbumImages(std::vector<std::shared_ptr<UIImage>> images);
    static std::vector<std::shared_ptr<UIImage>> albumImages();

    // At most this many may be chosen; 0 or less allows none.
    int maximumCount() const { return m_maximumCount; }
    void setMaximumCount(int count) { m_maximumCount = count; }
    int columns() const { return m_columns; }
    void setColumns(int columns) { m_columns = columns > 0 ? columns : 1; }
    const std::weak_ptr<AlbumPickerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AlbumPickerDelegate> d) { m_delegate = std::move(d); }

    // The user chose the photos at these album indexes (unknown and repeated indexes are
    // skipped; beyond the maximum count the rest are dropped) and confirmed.
    void choose(const std::vector<size_t>& indexes);
    void cancel();

    // The photos this picker offers (fixed when first asked).
    const std::vector<std::shared_ptr<UIImage>>& images();
    // The screen's choice so far (album indexes, in the order chosen); 完成 chooses it.
    std::vector<size_t> selection() const;
    // The screen's tile of a photo; null when there is none.
    UIView* tileAtIndex(size_t index);

    void loadView() override;

private:
    bool m_imagesFixed = false;
    std::vector<std::shared_ptr<UIImage>> m_images;
    int m_maximumCount = 1;
    int m_columns = 3;
    std::weak_ptr<AlbumPickerDelegate> m_delegate;
};
