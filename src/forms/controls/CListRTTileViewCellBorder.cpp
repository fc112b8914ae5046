/*
 * Draws the selected-tile frame: a transparent view whose drawRect strokes a white rectangle, and
 * whose layer casts a faint black shadow with no offset.
 */
#include "CListRTTileViewCellBorder.h"

#include "CALayer.h"
#include "CGContext.h"
#include "UIGraphics.h"

CListRTTileViewCellBorder::CListRTTileViewCellBorder(CGRect frame) : UIView(frame) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    layer()->setShadowColor(UIColor::blackColor()->cgColor());
    layer()->setShadowOpacity(0.3);
    layer()->setShadowOffset(CGSizeMake(0, 0));
    layer()->setShadowRadius(0.5);
}

void CListRTTileViewCellBorder::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Without a current context nothing is drawn.
    if (!context) return;
    context->setStrokeColorWithColor(*UIColor::whiteColor());
    context->setLineWidth(kLineWidth);
    // A stroke 4 wide centred 2 points in runs from the tile's edge to 4 points inside it.
    context->strokeRect(CGRectInset(bounds(), 2, 2));
}
