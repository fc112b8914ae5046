#include "CListRTTileView.h"

#include "UIGestureRecognizer.h"

CListRTTileView::CListRTTileView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout)
    : UICollectionView(frame, std::move(layout)) {
    // The recogniser belongs to the wall and goes with it.
    auto tap =
        std::make_shared<UITapGestureRecognizer>(this, [this](UIGestureRecognizer& recognizer) {
            if (const auto item = indexPathForItemAtPoint(recognizer.locationInView(this)))
                tapItem(*item);
        });
    addGestureRecognizer(tap);
}
