#pragma once
// A favourite place on the map, made from its stored record or from an annotation.

#include <memory>

#include "CTolvaMapAnnotation.h"
#include "FavoriteAnnotationObj.h"

class CCollectedAnnotation : public CTolvaMapAnnotation {
public:
    static constexpr int32_t kFavoriteCallOut =
        CallOutOperationDetail | CallOutOperationRoute | CallOutOperationCancelCollect;

    explicit CCollectedAnnotation(std::shared_ptr<FavoriteAnnotationObj> favObj);
    // Keeps the annotation's address parts object itself.
    explicit CCollectedAnnotation(const CTolvaMapAnnotation& annotation);
    std::string className() const override { return "CCollectedAnnotation"; }

    static std::shared_ptr<CCollectedAnnotation> annotationWithFavObj(
        std::shared_ptr<FavoriteAnnotationObj> favObj);
    static std::shared_ptr<CCollectedAnnotation> annotationWithAnnotation(
        const CTolvaMapAnnotation& annotation);
    // A new record with a fresh id for the annotation.
    static std::shared_ptr<FavoriteAnnotationObj> tolvaAnnotationToFavObj(
        const CTolvaMapAnnotation& annotation);

    const std::shared_ptr<FavoriteAnnotationObj>& favObj() const { return m_favObj; }
    std::shared_ptr<CTolvaMapAnnotation> copy() const override;

private:
    std::shared_ptr<FavoriteAnnotationObj> m_favObj;
};
