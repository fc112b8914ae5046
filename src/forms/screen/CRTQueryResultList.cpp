#include "CRTQueryResultList.h"

#include "UIColor.h"

CRTQueryResultList::CRTQueryResultList(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
}
