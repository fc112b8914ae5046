/*
 * Draws each named map icon into an offscreen image context on first request and caches the image
 * by name behind a mutex. MapIcons::image checks the cache, then iconDraw picks the canvas size
 * and the drawing for the name. The pin names share one teardrop with a colour and an optional
 * letter, the bus and rail names share a round badge, and the rest are drawn inline. A name with
 * no drawing ends the context and yields null, which is not cached, so asking again draws nothing
 * and returns null again.
 */
#include "MapIcons.h"

#include <cmath>
#include <map>
#include <mutex>

#include "CGContext.h"
#include "NSStringDrawing.h"
#include "UIFont.h"
#include "UIGraphics.h"

namespace {

void iconPin(CGContext& c, const CGColor& color, const std::string& letter) {
    // A drop: a round head over a point at the bottom middle.
    c.setFillColor({0, 0, 0, 0.25});
    // The shadow is filled first so the body paints over its upper half; it sits around the tip at
    // (14, 35) near the bottom of the 28 by 38 canvas.
    c.fillEllipseInRect({{9, 33}, {10, 4}});
    c.beginPath();
    c.moveToPoint(14, 35);
    // The outline runs from the tip up the left side to (2, 13), over the head as an arc of radius
    // 12 about (14, 13), and down the right side back to the tip.
    c.addCurveToPoint(10, 26, 2, 20, 2, 13);
    c.addArc(14, 13, 12, M_PI, 2 * M_PI, false);
    c.addCurveToPoint(26, 20, 18, 26, 14, 35);
    c.closePath();
    c.setFillColor(color);
    c.setStrokeColor({1, 1, 1, 1});
    c.setLineWidth(1.5);
    // One pass fills the pin with its colour and outlines it in white.
    c.drawPath(CGPathDrawingMode::FillStroke);
    // Without a letter, a white dot marks the head instead of text.
    if (letter.empty()) {
        c.setFillColor({1, 1, 1, 1});
        c.fillEllipseInRect({{9, 8}, {10, 10}});
    } else {
        // The text box spans the head, and the text is clipped to a single centred line.
        drawText(c, letter, {{2, 5}, {24, 16}}, *UIFont::boldSystemFontOfSize(12), {1, 1, 1, 1},
                 LineBreakMode::Clip, NSTextAlignment::Center, 1);
    }
}

void iconBadge(CGContext& c, const CGColor& color, const std::string& letter) {
    c.setFillColor(color);
    c.setStrokeColor({1, 1, 1, 1});
    c.setLineWidth(1.5);
    c.beginPath();
    // The 20-point circle is inset by 1 in the 22-point canvas so that the 1.5-wide white stroke
    // is not cut off at the edges.
    c.addEllipseInRect({{1, 1}, {20, 20}});
    c.drawPath(CGPathDrawingMode::FillStroke);
    drawText(c, letter, {{1, 3}, {20, 16}}, *UIFont::boldSystemFontOfSize(11), {1, 1, 1, 1},
             LineBreakMode::Clip, NSTextAlignment::Center, 1);
}

std::shared_ptr<UIImage> iconDraw(const std::string& name) {
    // Pins get extra height for the point below the head; every other name, unknown ones included,
    // gets a 22 by 22 canvas.
    const bool pin = name == "icon_pin" || name == "icon_start" || name == "icon_end";
    const CGSize size = pin                           ? CGSize{28, 38}
                        : name == "icon_center_point" ? CGSize{24, 24}
                                                      : CGSize{22, 22};
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return nullptr;
    if (name == "icon_pin") {
        iconPin(*c, {0.86, 0.22, 0.2, 1}, "");
    } else if (name == "icon_start") {
        iconPin(*c, {0.18, 0.62, 0.3, 1}, "起");
    } else if (name == "icon_end") {
        iconPin(*c, {0.86, 0.22, 0.2, 1}, "终");
    } else if (name == "icon_bus") {
        iconBadge(*c, {0.16, 0.47, 0.85, 1}, "公");
    } else if (name == "icon_rail") {
        iconBadge(*c, {0.55, 0.25, 0.7, 1}, "铁");
    } else if (name == "icon_center_point") {
        c->setStrokeColor({0.2, 0.2, 0.25, 1});
        c->setLineWidth(2);
        c->strokeEllipseInRect({{5, 5}, {14, 14}});
        // The points are taken in pairs: four ticks from the canvas edges that stop at the ring,
        // leaving the centre clear for the dot.
        c->strokeLineSegments(
            {{12, 0}, {12, 7}, {12, 17}, {12, 24}, {0, 12}, {7, 12}, {17, 12}, {24, 12}});
        c->setFillColor({0.86, 0.22, 0.2, 1});
        c->fillEllipseInRect({{10, 10}, {4, 4}});
    } else if (name == "icon_direction") {
        // An arrow pointing up (north); the screens turn it.
        c->setFillColor({0.16, 0.47, 0.85, 1});
        c->setStrokeColor({1, 1, 1, 1});
        c->setLineWidth(1.5);
        c->beginPath();
        c->addEllipseInRect({{1, 1}, {20, 20}});
        c->drawPath(CGPathDrawingMode::FillStroke);
        c->setFillColor({1, 1, 1, 1});
        c->beginPath();
        // The arrowhead runs from the tip at (11, 4) to the right corner, in to the notch at (11,
        // 13), and out to the left corner.
        c->moveToPoint(11, 4);
        c->addLineToPoint(17, 16);
        c->addLineToPoint(11, 13);
        c->addLineToPoint(5, 16);
        c->closePath();
        c->fillPath();
    } else if (name == "icon_waypoint") {
        c->setFillColor({1, 1, 1, 1});
        c->fillEllipseInRect({{3, 3}, {16, 16}});
        c->setStrokeColor({0.95, 0.55, 0.1, 1});
        c->setLineWidth(3);
        c->strokeEllipseInRect({{4.5, 4.5}, {13, 13}});
    } else {
        // The context is ended even though nothing was drawn, so it does not stay current.
        UIGraphicsEndImageContext();
        return nullptr;
    }
    // The image must be taken before the context is ended.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

std::shared_ptr<UIImage> MapIcons::image(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<UIImage>> drawn;
    // The lock also covers the drawing, so two threads asking for the same name draw it only once.
    std::lock_guard lock(mutex);
    if (auto found = drawn.find(name); found != drawn.end()) return found->second;
    auto image = iconDraw(name);
    if (image) drawn[name] = image;
    return image;
}
