#pragma once
// The views a collection view shows: reusable views (supplementary views such as section
// headers) and cells, which add a content view, backgrounds and selection.

#include <memory>
#include <string>

#include "UIView.h"

class UICollectionViewLayoutAttributes;

class UICollectionReusableView : public UIView {
public:
    explicit UICollectionReusableView(CGRect frame = CGRect{}) : UIView(frame) {}

    std::string className() const override { return "UICollectionReusableView"; }

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Resets the view for its next element; subclasses call the base.
    virtual void prepareForReuse() {}
    // Takes the frame, alpha, hidden state and z-order of the attributes.
    virtual void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes);

    // --- For the collection view ---
    void setReuseIdentifier(std::string identifier) { m_reuseIdentifier = std::move(identifier); }

private:
    std::string m_reuseIdentifier;
};

class UICollectionViewCell : public UICollectionReusableView {
public:
    explicit UICollectionViewCell(CGRect frame = CGRect{});

    std::string className() const override { return "UICollectionViewCell"; }

    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& selectedBackgroundView() const {
        return m_selectedBackgroundView;
    }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void updateBackgrounds();

    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    bool m_selected = false;
    bool m_highlighted = false;
};
