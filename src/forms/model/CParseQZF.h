/*
 * Holds the workflow document model that CParseQZF fills: an SWorkflow with its steps, each SStep
 * with its submitters, onload and oncomplete arguments and transfer conditions, all kept as shared
 * pointers in document order. CParseQZF owns the latest workflow; each ParseQZF call replaces it
 * with a new one, and it is null until the first call.
 */
#pragma once
// Reads a workflow document: a workflow as named steps with their forms, submitters,
// transfer conditions and actions.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CRichTextFields.h"
#include "Value.h"

// Filled from the id attribute of one submitters/submitter element.
class SSubmitter : public Object {
public:
    std::string className() const override { return "SSubmitter"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szId, setSzId)
};

// The type and value attributes of one arg element; a step keeps separate lists for onload and
// oncomplete arguments.
class SArg : public Object {
public:
    std::string className() const override { return "SArg"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szType, setSzType)
    OBRIN_RT_FIELD(std::optional<std::string>, szValue, setSzValue)
};

// Filled from the nextstepname attribute of one transfer/conditions/condition element.
class SCondition : public Object {
public:
    std::string className() const override { return "SCondition"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szNextstepname, setSzNextstepname)
};

class SStep : public Object {
public:
    std::string className() const override { return "SStep"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szName, setSzName)
    OBRIN_RT_FIELD(std::optional<std::string>, szStatus, setSzStatus)
    OBRIN_RT_FIELD(std::optional<std::string>, szStepstate, setSzStepstate)
    OBRIN_RT_FIELD(std::optional<std::string>, szId, setSzId)
    OBRIN_RT_FIELD(std::optional<std::string>, szDescription, setSzDescription)
    OBRIN_RT_FIELD(std::optional<std::string>, szFormid, setSzFormid)
    OBRIN_RT_FIELD(std::optional<std::string>, szOnloadactiontype, setSzOnloadactiontype)
    OBRIN_RT_FIELD(std::optional<std::string>, szOnloadactionname, setSzOnloadactionname)
    OBRIN_RT_FIELD(std::optional<std::string>, szOnCompleteactiontype, setSzOnCompleteactiontype)
    OBRIN_RT_FIELD(std::optional<std::string>, szOnCompleteactionname, setSzOnCompleteactionname)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<SSubmitter>>, arSubmitters, setArSubmitters)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<SArg>>, arOnloadargs, setArOnloadargs)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<SArg>>, arOncompleteargs, setArOncompleteargs)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<SCondition>>, arConditions, setArConditions)
};

// Its text fields come from the root element's attributes, its steps from the steps/step elements
// that have child nodes.
class SWorkflow : public Object {
public:
    std::string className() const override { return "SWorkflow"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szId, setSzId)
    OBRIN_RT_FIELD(std::optional<std::string>, szName, setSzName)
    OBRIN_RT_FIELD(std::optional<std::string>, szKeyword, setSzKeyword)
    OBRIN_RT_FIELD(std::optional<std::string>, szIconurl, setSzIconurl)
    OBRIN_RT_FIELD(std::optional<std::string>, szWorkflowtypeid, setSzWorkflowtypeid)
    OBRIN_RT_FIELD(std::optional<std::string>, szCrteatorid, setSzCrteatorid)
    OBRIN_RT_FIELD(std::optional<std::string>, szDescription, setSzDescription)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<SStep>>, arSteps, setArSteps)
};

class CParseQZF {
public:
    // YES when the text is well-formed XML and was read; NO leaves an empty workflow.
    bool ParseQZF(std::string_view text);

    // Returns a reference to the held pointer; a caller that copies it keeps that workflow after a
    // later ParseQZF replaces it.
    const std::shared_ptr<SWorkflow>& m_workflow() const { return m_workflowValue; }

private:
    std::shared_ptr<SWorkflow> m_workflowValue;
};
