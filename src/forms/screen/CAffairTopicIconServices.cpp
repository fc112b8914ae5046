/*
 * Forwards the topic-icon queries to the process's CAffairTopic, fetched anew on every call, so an
 * icon request made before that holder exists answers nullptr and the enterprise test answers
 * false. Background colours come from a static of CAffairTopic and need no holder; install() makes
 * one instance the shared service.
 */
#include "CAffairTopicIconServices.h"

#include "CAffairTopic.h"

void CAffairTopicIconServices::install() {
    CTopicIconServices::setShared(std::make_shared<CAffairTopicIconServices>());
}

bool CAffairTopicIconServices::hasEnterpriseTopic() {
    const auto topic = CAffairTopic::affairTopic();
    return topic && topic->hasEnterpriseTopic();
}

std::shared_ptr<UIImage> CAffairTopicIconServices::topiceIconForAffair(
    const std::string& affairId) {
    const auto topic = CAffairTopic::affairTopic();
    return topic ? topic->topiceIconForAffair(affairId) : nullptr;
}

std::shared_ptr<UIImage> CAffairTopicIconServices::topiceIconForAffairName(
    const std::string& affairName) {
    const auto topic = CAffairTopic::affairTopic();
    return topic ? topic->topiceIconForAffairName(affairName) : nullptr;
}

std::shared_ptr<UIColor> CAffairTopicIconServices::topiceIconBackgroundColorForAffairIndex(
    unsigned index) {
    return CAffairTopic::topiceIconBackgroundColorForAffairIndex(index);
}
