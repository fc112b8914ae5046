/*
 * Defaults for the two kinds whose fresh skins are not all nil and zero, and the test for whether
 * a table-view skin has any separator inset set.
 */
#include "CUIStyleSkin.h"

#include "UIDevice.h"

// On system major version 7 the top-attach flag is 1; on 6 or earlier it is 0.
CNavigationBarStyleSkin::CNavigationBarStyleSkin()
    : m_titleFont(UIFont::boldSystemFontOfSize(19)),
      m_bBackgroundTopAttach(UIDevice::currentDevice()->systemMajorVersion() > 6 ? 1 : 0) {}

CCustomTableViewStyleSkin::CCustomTableViewStyleSkin()
    : m_separatorInset{kUnsetInset, kUnsetInset, kUnsetInset, kUnsetInset} {}

// Setting only left to 15 makes this true, because any one field differing from kUnsetInset
// counts.
bool CCustomTableViewStyleSkin::hasSeparatorInset() const {
    const UIEdgeInsets& i = m_separatorInset;
    return i.top != kUnsetInset || i.left != kUnsetInset || i.bottom != kUnsetInset ||
           i.right != kUnsetInset;
}
