#pragma once
// The two annotations a map screen keeps track of: the pin it placed and the one whose
// callout panel is shown.

#include <memory>

#include "CTolvaMapAnnotation.h"

class CMapData {
public:
    const std::shared_ptr<CTolvaMapAnnotation>& insertedAnnotation() const {
        return m_insertedAnnotation;
    }
    void setInsertedAnnotation(std::shared_ptr<CTolvaMapAnnotation> annotation) {
        m_insertedAnnotation = std::move(annotation);
    }
    const std::shared_ptr<CTolvaMapAnnotation>& curSelectedAnnotation() const {
        return m_curSelectedAnnotation;
    }
    void setCurSelectedAnnotation(std::shared_ptr<CTolvaMapAnnotation> annotation) {
        m_curSelectedAnnotation = std::move(annotation);
    }

private:
    std::shared_ptr<CTolvaMapAnnotation> m_insertedAnnotation;
    std::shared_ptr<CTolvaMapAnnotation> m_curSelectedAnnotation;
};
