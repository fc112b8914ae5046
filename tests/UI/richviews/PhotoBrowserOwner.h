/*
 * Acts as a recording delegate for the photo browser controller. It serves pages from two parallel
 * vectors, photos and remarks, and appends one text entry to log for every callback it gets. It
 * also edits those vectors as the controller reports deletes, new photos and remark edits. Tests
 * fill it with add before showing the controller, then read log through heard and the updated
 * vector for the images sent back. The constructor flag chooses whether the five optional
 * operations are declared through setResponds.
 */
#pragma once
// An owner of the photo browser screen: photos with remarks from a list, every question and
// answer recorded, the photo list updated as the user edits, signs and deletes; the optional
// methods it answers can be chosen.

#include <memory>
#include <string>
#include <vector>

#include "CPhotoBrowserViewController.h"

class PhotoBrowserOwner : public CPhotoBrowserViewControllerDelegate {
public:
    // With answersAll false, setResponds is not called here, so none of the five operations are
    // declared by this class.
    explicit PhotoBrowserOwner(bool answersAll = true) {
        if (answersAll)
            setResponds({CPhotoBrowserViewControllerDelegateOp::RetakePhotoAtIndex,
                         CPhotoBrowserViewControllerDelegateOp::DelPhotoAtIndex,
                         CPhotoBrowserViewControllerDelegateOp::UpdatePhotoAtIndex,
                         CPhotoBrowserViewControllerDelegateOp::UpdateRemarkAtIndex,
                         CPhotoBrowserViewControllerDelegateOp::DidMoveToPhotoAtIndex});
    }

    // The page count comes from photos alone, so remarks must stay the same length; add and the
    // delete callback keep the two in step.
    unsigned numberOfPhotoForPhotoBrowserViewController(CPhotoBrowserViewController&) override {
        return static_cast<unsigned>(photos.size());
    }
    std::shared_ptr<CPhotoBrowserViewCellInfo> photoBrowserViewControllerCellInfoAtIndex(
        CPhotoBrowserViewController&, unsigned index) override {
        // The request is logged before the bounds check, so an out-of-range index is recorded too
        // and then answered with nullptr.
        log.push_back("info " + std::to_string(index));
        if (index >= photos.size()) return nullptr;
        auto info = std::make_shared<CPhotoBrowserViewCellInfo>();
        info->setImage(photos[index]);
        info->setRemark(remarks[index]);
        return info;
    }
    void photoBrowserViewControllerNeedGetBack(CPhotoBrowserViewController& controller) override {
        log.push_back("back");
        // The dismissal's completion logs "closed", so a test can tell that the close finished and
        // not just that it was asked for.
        controller.dismissWithAnchorView(nullptr, [this] { log.push_back("closed"); });
    }
    void photoBrowserViewControllerRetakePhotoAtIndex(CPhotoBrowserViewController&,
                                                      unsigned index) override {
        log.push_back("retake " + std::to_string(index));
    }
    void photoBrowserViewControllerDelPhotoAtIndex(CPhotoBrowserViewController& controller,
                                                   unsigned index) override {
        log.push_back("delete " + std::to_string(index));
        // The index is not checked and must be below photos.size(). Both vectors shrink before the
        // browser view is told, so the count the view reads next is already one smaller.
        photos.erase(photos.begin() + index);
        remarks.erase(remarks.begin() + index);
        controller.photoBrowserView()->deleteImageAtIndex(index);
    }
    void photoBrowserViewControllerUpdatePhotoAtIndex(CPhotoBrowserViewController&, unsigned index,
                                                      std::shared_ptr<UIImage> photo) override {
        log.push_back("photo " + std::to_string(index));
        // updated keeps every image handed back, oldest first, even when the same index is
        // replaced twice; photos holds only the latest one.
        updated.push_back(photo);
        photos[index] = std::move(photo);
    }
    void photoBrowserViewControllerUpdateRemarkAtIndex(CPhotoBrowserViewController&, unsigned index,
                                                       const std::string& remark) override {
        // For example, remark "x" at index 0 logs "remark 0 x", and an empty remark logs "remark 0
        // " with a trailing space.
        log.push_back("remark " + std::to_string(index) + " " + remark);
        remarks[index] = remark;
    }
    void photoBrowserViewControllerDidMoveToPhotoAtIndex(CPhotoBrowserViewController&,
                                                         unsigned index) override {
        log.push_back("move " + std::to_string(index));
    }

    // Appends to both vectors together so page i always has remark i; a null photo is accepted as
    // is.
    void add(std::shared_ptr<UIImage> photo, std::string remark) {
        photos.push_back(std::move(photo));
        remarks.push_back(std::move(remark));
    }
    // Matches whole entries only, by linear scan, so "remark 0" does not match "remark 0 x".
    bool heard(const std::string& entry) const {
        for (const auto& e : log)
            if (e == entry) return true;
        return false;
    }

    std::vector<std::shared_ptr<UIImage>> photos;
    std::vector<std::string> remarks;
    std::vector<std::shared_ptr<UIImage>> updated;
    // One entry per callback in call order; tests also push their own entries, such as "shown",
    // and may clear it.
    std::vector<std::string> log;
};
