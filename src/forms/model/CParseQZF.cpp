/*
 * Fills an SWorkflow from a workflow XML text. The root element's attributes become the workflow's
 * fields, and each steps/step element with child nodes becomes an SStep built by readStep.
 * readStep reads the step's attributes, its submitters, the text of its first formid element, its
 * transfer conditions, and for onload and oncomplete the first action's type and name plus the
 * arguments found at their args paths.
 */
#include "CParseQZF.h"

#include "RichTextXml.h"

using richtextxml::attribute;
using richtextxml::elementsAtPath;

namespace {

// One SArg per element at the path, in document order, holding that element's type and value
// attributes.
std::vector<std::shared_ptr<SArg>> readArgs(const xmlNode* step, std::string_view path) {
    std::vector<std::shared_ptr<SArg>> args;
    for (const xmlNode* element : elementsAtPath(step, path)) {
        auto arg = std::make_shared<SArg>();
        arg->setSzType(attribute(element, "type"));
        arg->setSzValue(attribute(element, "value"));
        args.push_back(std::move(arg));
    }
    return args;
}

std::shared_ptr<SStep> readStep(const xmlNode* element) {
    auto step = std::make_shared<SStep>();
    step->setSzName(attribute(element, "name"));
    step->setSzStatus(attribute(element, "status"));
    step->setSzStepstate(attribute(element, "stepstate"));
    step->setSzId(attribute(element, "id"));
    for (const xmlNode* submitter : elementsAtPath(element, "submitters/submitter")) {
        auto one = std::make_shared<SSubmitter>();
        one->setSzId(attribute(submitter, "id"));
        step->arSubmitters().push_back(std::move(one));
    }
    // Only the first formid element is read; without one the form id is left unset.
    if (auto forms = elementsAtPath(element, "formid"); !forms.empty())
        step->setSzFormid(richtextxml::elementText(forms.front()));
    for (const xmlNode* condition : elementsAtPath(element, "transfer/conditions/condition")) {
        auto one = std::make_shared<SCondition>();
        one->setSzNextstepname(attribute(condition, "nextstepname"));
        step->arConditions().push_back(std::move(one));
    }
    step->setArOncompleteargs(readArgs(element, "oncomplete/action/args/arg"));
    // Onload and oncomplete each keep the type and name of their first action only, while readArgs
    // collects args under the whole path.
    if (auto actions = elementsAtPath(element, "onload/action"); !actions.empty()) {
        step->setSzOnloadactiontype(attribute(actions.front(), "type"));
        step->setSzOnloadactionname(attribute(actions.front(), "name"));
    }
    step->setArOnloadargs(readArgs(element, "onload/action/args/arg"));
    if (auto actions = elementsAtPath(element, "oncomplete/action"); !actions.empty()) {
        step->setSzOnCompleteactiontype(attribute(actions.front(), "type"));
        step->setSzOnCompleteactionname(attribute(actions.front(), "name"));
    }
    return step;
}

}  // namespace

bool CParseQZF::ParseQZF(std::string_view text) {
    // The workflow is replaced before reading, so a text that fails to parse leaves an empty
    // workflow rather than steps from an earlier call.
    m_workflowValue = std::make_shared<SWorkflow>();
    auto doc = richtextxml::read(text);
    if (!doc) return false;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    SWorkflow& workflow = *m_workflowValue;
    workflow.setSzName(attribute(root, "name"));
    workflow.setSzId(attribute(root, "id"));
    workflow.setSzCrteatorid(attribute(root, "crteatorid"));
    workflow.setSzKeyword(attribute(root, "keyword"));
    workflow.setSzIconurl(attribute(root, "iconurl"));
    workflow.setSzWorkflowtypeid(attribute(root, "workflowtypeid"));
    workflow.setSzDescription(attribute(root, "description"));
    // Steps are appended in document order.
    for (const xmlNode* element : elementsAtPath(root, "steps/step")) {
        // A step with nothing inside describes nothing to run.
        if (!richtextxml::hasChildNodes(element)) continue;
        workflow.arSteps().push_back(readStep(element));
    }
    return true;
}
