#pragma once
// The keys the simulated keyboard shows (class name "UIKeyboardKeysView"): the first view of
// the keyboard's host view, filling it, under any pad a screen inserts there.
//
// Three pages, laid out as a phone's light keyboard:
//   letters  q…p / a…l / shift z…m delete / "123" space return
//   numbers  1…0 / - / : ; ( ) ¥ & @ " / . , ? ! ' % # delete / "ABC" space return
//   pad      1 2 3 / 4 5 6 / 7 8 9 / (. for decimals) 0 delete, for the number keyboards
// A key types when the finger lifts on it, through Keyboard::type, deleteBackward and
// pressReturn, so the first responder hears it as any typing. Shift makes the next letter a
// capital (the letters show as capitals meanwhile). The return key shows what the input's
// return key type says ("换行", "前往", "搜索", "完成", …), blue when it is not the plain
// return.
//
// Every key is a view whose accessibility label is the character it types (as it shows now);
// the other keys are labelled "shift", "delete", "space", "return", "123" and "ABC".

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIView.h"

class KeyboardKeyView;

class KeyboardKeysView : public UIView {
public:
    enum class Page { Letters, Numbers, Pad };

    explicit KeyboardKeysView(CGRect frame);
    std::string className() const override { return "UIKeyboardKeysView"; }

    // The keyboard and return key types of the input the keyboard serves (the raw values of
    // UIKeyboardType and UIReturnKeyType); the keys are laid out for them anew.
    void configure(int keyboardType, int returnKeyType);

    Page page() const { return m_page; }
    bool isShifted() const { return m_shifted; }
    // The return key's title for a return key type.
    static std::string returnKeyTitle(int returnKeyType);

    void layoutSubviews() override;

private:
    void rebuild();
    void placeKeys();
    void press(KeyboardKeyView& key);

    Page m_page = Page::Letters;
    bool m_decimalPad = false;
    bool m_shifted = false;
    int m_returnKeyType = 0;
    std::vector<std::shared_ptr<KeyboardKeyView>> m_keys;
    // Where each key stands: x and width in units of the row, y the row.
    std::vector<CGRect> m_places;
};
