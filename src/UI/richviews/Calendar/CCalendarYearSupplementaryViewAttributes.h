/*
 * A distinct type for the year title's layout attributes that carries only the base class's
 * values.
 */
#pragma once
// The attributes of a year title in the year layout; nothing beyond the plain ones.

#include <memory>
#include <string>

#include "UICollectionViewLayout.h"

class CCalendarYearSupplementaryViewAttributes : public UICollectionViewLayoutAttributes {
public:
    CCalendarYearSupplementaryViewAttributes() = default;
    explicit CCalendarYearSupplementaryViewAttributes(const UICollectionViewLayoutAttributes& base)
        : UICollectionViewLayoutAttributes(base) {}

    // Asks the base class for plain supplementary attributes of the given kind and index path,
    // then copies them into a new instance of this type through the converting constructor, so
    // every base value is kept.
    static std::shared_ptr<CCalendarYearSupplementaryViewAttributes>
    layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                               const NSIndexPath& indexPath) {
        return std::make_shared<CCalendarYearSupplementaryViewAttributes>(
            *UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                kind, indexPath));
    }

    std::string className() const override { return "CCalendarYearSupplementaryViewAttributes"; }
};
