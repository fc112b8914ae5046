#pragma once
// The topic icons of the drill-down controls (CTopicIconServices), answered by the process's
// CAffairTopic. install() fills the controls' slot; the application calls it at start-up.
// Before the login made the topic holder the controls get colours but no icons.

#include "CTopicIconServices.h"

class CAffairTopicIconServices : public CTopicIconServices {
public:
    static void install();

    bool hasEnterpriseTopic() override;
    std::shared_ptr<UIImage> topiceIconForAffair(const std::string& affairId) override;
    std::shared_ptr<UIImage> topiceIconForAffairName(const std::string& affairName) override;
    std::shared_ptr<UIColor> topiceIconBackgroundColorForAffairIndex(unsigned index) override;
};
