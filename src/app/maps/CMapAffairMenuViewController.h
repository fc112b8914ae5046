#pragma once
// The pin list of a map affair (view id 600000): every pin with its name and address. A row
// shows its pin on the map ("kMapAnnotationSelectOutside") and goes back; the row's button
// opens the row's form in the affair browser (103439421).

#include <memory>
#include <string>

#include "CMapAffairData.h"
#include "CTableViewBaseViewController.h"

class CMapAffairMenuViewController : public CTableViewBaseViewController {
public:
    static constexpr int32_t kViewId = 600000;
    static constexpr int32_t kAffairBrowserViewId = 103439421;
    static constexpr double kRowHeight = 50;

    // The map affair is the parameter's "1".
    CMapAffairMenuViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CMapAffairMenuViewController"; }

    void viewDidLoad() override;
    void switchViewNext(int32_t vclId, const ParamPtr& param) override;

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    // The row's button: the row's form.
    void openRow(size_t row);
    // Follows the link of the affair's row (as a tap on it would) and opens the form it names
    // in the affair browser from the screen; a screen gone meanwhile opens nothing. The pin
    // list and the map both open an affair's form so.
    static void openAffairForm(CUserMapAffairDataSource& source, int section, int row,
                               std::weak_ptr<CViewBaseViewController> screen);

    const std::shared_ptr<CMapAffairData>& mapAffair() const { return m_mapAffair; }

private:
    std::shared_ptr<CMapAffairData> m_mapAffair;
    std::vector<std::shared_ptr<CAffairAnnotation>> m_pins;
};
