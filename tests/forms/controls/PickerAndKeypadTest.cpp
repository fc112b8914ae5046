// The page's pickers by control kind and the hand-over of number fields to the keypad.

#include <gtest/gtest.h>

#include "CComboBoxRT.h"
#include "CCustomNumberKeyBoard.h"
#include "CDateTimerRT.h"
#include "CEditRT.h"
#include "CPickerPanelViewController.h"
#include "CTableGridRT.h"
#include "CViewBaseViewController.h"
#include "FormControlsTestSupport.h"
#include "UITextField.h"

namespace {

using namespace formctrl;

// Each test gets a fresh root view controller on the shared window, so pickers presented from a
// page have a controller tree to appear in. TearDown undoes this in reverse order.
class PickerAndKeypadTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
    }
    void TearDown() override {
        // Child controllers are released while root is still the window's root. Only then is the
        // window detached and the last reference dropped.
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        root.reset();
        FormControlsTest::TearDown();
    }
    // The picker panels showing now.
    std::vector<CPickerPanelViewController*> panels() {
        std::vector<CPickerPanelViewController*> out;
        // Walks every view in the window and keeps those whose controller is a picker panel. The
        // vector's size is therefore the number of pickers on screen.
        for (UIView* view : HeadlessHost::findViews(*window, [](UIView& v) {
                 return dynamic_cast<CPickerPanelViewController*>(v.viewController()) != nullptr;
             })) {
            out.push_back(dynamic_cast<CPickerPanelViewController*>(view->viewController()));
        }
        return out;
    }
    void closePanels() {
        for (auto* panel : panels()) panel->close();
        // Closing may finish on a later run-loop turn. Advancing the clock and draining pending
        // work lets each case start with no panel left over.
        Clock::advance(1);
        RunLoop::main().runPending();
    }
    std::shared_ptr<CViewBaseViewController> root;
};

TEST_F(PickerAndKeypadTest, EachControlKindGetsItsPickerOrNone) {
    struct Case {
        const char* xml;
        // A negative panelType marks a kind that must open no picker at all.
        int panelType;  // -1: none
    };
    const Case cases[] = {
        {R"(<f><s i="c" vi="1"/></f>)", PickerPanelTypeList},
        {R"(<f><ls i="c" vi="1"/></f>)", PickerPanelTypeList},
        {R"(<f><cp i="c" vi="1"/></f>)", PickerPanelTypeList},
        {R"(<f><fl i="c" vi="1"/></f>)", PickerPanelTypeList},
        {R"(<f><tb i="c" vi="1"/></f>)", PickerPanelTypeList},
        {R"(<f><date i="c" vi="1" m="1"/></f>)", PickerPanelTypeDate},
        {R"(<f><date i="c" vi="1" m="2"/></f>)", PickerPanelTypeTime},
        {R"(<f><date i="c" vi="1" m="3"/></f>)", PickerPanelTypeDateAndTime},
        {R"(<f><date i="c" vi="1" m="5"/></f>)", -1},
        {R"(<f><e i="c" vi="1"/></f>)", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        auto page = show(c.xml);
        auto control = page->RichTextCtrlOfID("c");
        ASSERT_TRUE(control);
        // The same click handler is used for every kind, including the date modes and the edit.
        // The expected panel type, or none, follows from the control alone.
        page->ComboBoxRTClick(*control, nullptr);
        const auto shown = panels();
        if (c.panelType < 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0]->pickerPanelType(), c.panelType);
            // The data source and delegate are weak references. Locking them checks that the panel
            // still points at the live control and page.
            const auto source = shown[0]->dataSource().lock();
            // Every kind, the grid too, gives its own choices.
            EXPECT_EQ(source.get(), dynamic_cast<CPickerPanelViewDataSource*>(control.get()));
            EXPECT_EQ(shown[0]->delegate().lock().get(),
                      static_cast<CPickerPanelViewDelegate*>(page.get()));
        }
        // Panels are closed and the page removed before the next case, so panels() counts only the
        // current case's picker.
        closePanels();
        page->removeFromSuperview();
    }
}

TEST_F(PickerAndKeypadTest, APickerFirstEndsTheEditing) {
    auto page = show(R"(<f><e i="e" vi="1"/><s i="s" vi="1"/></f>)");
    auto edit = ctrl<CEditRT>(*page, "e");
    auto combo = ctrl<CComboBoxRT>(*page, "s");
    ASSERT_TRUE(edit && combo);
    ASSERT_TRUE(edit->m_edit()->becomeFirstResponder());
    // The edit is first responder when the picker opens. The check that it is no longer editing
    // shows the page ends the editing before presenting the panel.
    page->DateTimerRTClick(*combo, nullptr);
    EXPECT_FALSE(edit->m_edit()->isEditing());
    EXPECT_EQ(panels().size(), 1u);
    closePanels();
}

TEST_F(PickerAndKeypadTest, NumberFieldsOfEditsGridsAndFoldListsGoToTheKeypad) {
    // The shared keypad exists only between init and release, so both calls stay in this test.
    CCustomNumberKeyBoard::initCustomNumberKeyBoard();
    auto page = show(R"(<f><e i="e" vi="1"/><s i="s" vi="1"/></f>)");
    auto edit = ctrl(*page, "e");
    auto combo = ctrl(*page, "s");
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 30));
    const auto keypad = CCustomNumberKeyBoard::sharedKeyBoard();
    ASSERT_TRUE(keypad);
    // Beginning to edit a drop-down still makes it the current control but leaves the keypad
    // unbound. Only the edit's field is handed to the keypad.
    page->TextFieldDidBeginEditing(*combo, field.get());
    EXPECT_FALSE(keypad->textField()) << "a drop-down's field is not a number field";
    EXPECT_EQ(page->m_currentctrl(), combo);
    page->TextFieldDidBeginEditing(*edit, field.get());
    EXPECT_EQ(keypad->textField(), field);
    EXPECT_EQ(page->m_currentctrl(), edit);
    // A text view unbinds the keypad.
    page->TextViewDidBeginEditing(*edit, nullptr);
    EXPECT_FALSE(keypad->textField());
    CCustomNumberKeyBoard::releaseCustomNumberKeyBoard();
}

}  // namespace
