#pragma once
// The control type codes and what each selects: the attribute class that the form reader
// makes for it and the runtime class that the page makes for it. The attribute side is
// complete here; the layers of the runtime controls register their factories at start-up.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Geometry.h"

class CRichText;
class CRichTextCtrlAtt;
class CRichTextRuntimeCtrl;

enum RichTextCtrlType : int {
    kRTCtrlEdit = 1,              // "e"
    kRTCtrlEditArea = 2,          // "t"
    kRTCtrlComboBox = 3,          // "s"
    kRTCtrlCheckGroup = 4,        // "g"
    kRTCtrlRadioGroup = 5,        // "g" whose last item is "r"
    kRTCtrlDownload = 6,          // "am"
    kRTCtrlStaticText = 7,        // "w", "l"
    kRTCtrlLink = 8,              // "lk"
    kRTCtrlTableChart = 9,        // "gc"
    kRTCtrlImage = 10,            // "i"
    kRTCtrlMultipleGroup = 11,    // "n"
    kRTCtrlStatistics = 12,       // "stat"
    kRTCtrlDateTimer = 13,        // "date"
    kRTCtrlMultipleFilter = 14,   // "ns"
    kRTCtrlList = 15,             // "ls"
    kRTCtrlTakePhoto = 16,        // "cp"
    kRTCtrlTableGrid = 17,        // "tb"
    kRTCtrlNone = 18,             // no control
    kRTCtrlPreview = 19,          // "em"
    kRTCtrlPosition = 20,         // "cg"
    kRTCtrlTab = 21,              // "tab"
    kRTCtrlPanel = 22,            // "panel"
    kRTCtrlFoldList = 23,         // "fl"
    kRTCtrlRecord = 24,           // "rc"
    kRTCtrlBarCode = 25,          // "ce"
    kRTCtrlBluetooth = 26,        // "bluetooth", no runtime control
    kRTCtrlDial = 27,             // "d"
    kRTCtrlSMS = 28,              // "sms"
    kRTCtrlCascadeSelector = 29,  // "cs"
    kRTCtrlView = 30,             // made by the structure rebuild
    kRTCtrlButton = 31,           // "mb"
    // A parameter filled by the page itself (user number, server time, control key).
    kRTCtrlPageParameter = 99,
};

class CRichTextCtrlTypes {
public:
    using AttributeFactory = std::function<std::shared_ptr<CRichTextCtrlAtt>()>;
    // Makes the live control of an attribute in a frame of a page.
    using RuntimeFactory = std::function<std::shared_ptr<CRichTextRuntimeCtrl>(
        const CGRect& frame, const std::shared_ptr<CRichTextCtrlAtt>& attribute,
        const std::shared_ptr<CRichText>& page)>;

    CRichTextCtrlTypes() = delete;

    static constexpr int kFirstType = 1;
    static constexpr int kLastType = 31;

    // The attribute class of a code; nil for 18 and for codes outside 1 to 31.
    static std::optional<std::string> attributeClassNameForType(int type);
    // A new attribute of the code's class with the code set; empty where there is no class.
    static std::shared_ptr<CRichTextCtrlAtt> newAttributeForType(int type);

    // The runtime class of a code: its own class, "CStaticTextRT" for every code without one
    // of its own, nil for 18, 26 and codes outside 1 to 31.
    static std::optional<std::string> runtimeClassNameForType(int type);
    // Registers the factory of a runtime class for every code that names it.
    static void registerRuntimeClass(const std::string& className, RuntimeFactory factory);
    // The registered factory of the code's runtime class; empty when there is none.
    static RuntimeFactory runtimeFactoryForType(int type);

    // Codes whose attribute class is a full-screen attribute.
    static bool isFullScreenType(int type);
};
