// The upload steps of a menu run: the sheet (or a local table) turned into a submission folder
// under the enterprise's "historyaffair" folder and a message record for the send queue.
// Every folder, archive, marker and copy is checked: a submission that cannot be written
// whole is removed again and nothing is queued.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CFoldListRTAtt.h"
#include "CGUID.h"
#include "CListRTAtt.h"
#include "CRichTextControlAtts.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextFilePathHelper.h"
#include "CRichTextMenu.h"
#include "CSendQueueManager.h"
#include "CServiceTime.h"
#include "CTableGridRTAtt.h"
#include "CUploadFileObj.h"
#include "ConsoleLog.h"
#include "DateFormat.h"
#include "KeyedArchive.h"
#include "Text.h"

namespace {

// Codes the upload steps return besides 1 for success and 0. stepUpload matches each code to the
// text it shows. kSubmitRequiredKey is the userInfo key that carries the required control found
// empty.
constexpr int kSubmitNoRows = 60010;
constexpr int kSubmitSectionWarning = 999997;
constexpr int kSubmitRecording = 999998;
constexpr int kSubmitRequiredEmpty = 999999;
constexpr const char* kSubmitRequiredKey = "999999";
// The queue refused the submission: its store cannot be used (the person was told at login).
std::string queueRefusalMessage() {
    // A missing queue manager, or any store state other than DamagedNotSetAside, gets the second
    // message.
    auto queue = CSendQueueManager::getSendQueueManager();
    if (queue && queue->storeState() == CSendQueueStoreState::DamagedNotSetAside)
        return "发送队列的数据已损坏，本次提交未能保存！请联系管理员处理。";
    return "发送队列的数据无法读取，本次提交未能保存！请联系管理员处理。";
}

// Passing each byte as unsigned char keeps bytes above 127, such as UTF-8 text, from reaching
// tolower as negative values. Used to match item codes against kUserNumberKey and "img_" without
// regard to case.
std::string submitLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value given here is what this file later reads and replaces through szItemname, as in the
// media scan and the user-number rewrite.
std::shared_ptr<CDictionaryObj> submitCell(const std::string& code, const std::string& value) {
    return CDictionaryObj::InitWithItemcode(code, value);
}

// A container row holding the cells.
std::shared_ptr<CDictionaryObj> submitRow(ObjectArray<CDictionaryObj> cells) {
    // The cells go into arBackupfield, the same field AddDatasourceCreateTime and the media scan
    // read back.
    auto row = std::make_shared<CDictionaryObj>();
    row->setArBackupfield(std::move(cells));
    return row;
}

// Only CStringKv pairs become cells; any other pair type is skipped. Queue order is kept. A null
// list gives no cells.
ObjectArray<CDictionaryObj> submitPairsAsCells(const std::shared_ptr<CQueueDictionary>& list) {
    ObjectArray<CDictionaryObj> cells;
    if (!list) return cells;
    for (const auto& pair : list->arQueue()) {
        auto kv = std::dynamic_pointer_cast<CStringKv>(pair);
        if (kv) cells.push_back(submitCell(kv->szKey(), kv->szValue()));
    }
    return cells;
}

// Called once per AddDatasourceCreateTime call, so every row stamped in one call gets the same
// time.
std::string submitCreateTime() {
    return formatDate(CServiceTime::date(), CRichTextFrameAtt::kCreateTimeFormat);
}

// Writes the bytes and makes sure they reached the file.
bool submitWriteFile(const std::string& path, const std::string& bytes) {
    // trunc replaces an earlier file of the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking after close catches a failed open, a failed write and a failed flush on close,
    // since each leaves the stream failed.
    return out.good();
}

// The error_code overload reports failure instead of throwing. Any failure is logged, and false is
// returned so the caller can abandon the submission.
bool submitCopyFile(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) ConsoleLog::format("copy %s failed: %s", from.c_str(), error.message().c_str());
    return !error;
}

}  // namespace

// Builds <userpath>/ent/<enterprise number>/historyaffair/<extendId>; enterprise 12 and id "ab"
// give ".../ent/12/historyaffair/ab". Returns an empty string when there is no context.
std::string CRichTextMenu::submissionFolder(const std::string& extendId) {
    auto context = CContext::GetContext();
    if (!context) return {};
    return text::stringWithFormat("%@/%@/%i/%@/%@", {Value(context->m_szUserpath()), Value("ent"),
                                                     Value(context->m_nEnterprisenumber()),
                                                     Value("historyaffair"), Value(extendId)});
}

// Folder "F", base "x" and extension "wfobj" give "F/x.wfobj".
std::string CRichTextMenu::submissionFile(const std::string& folder, const std::string& base,
                                          const std::string& extension) {
    return folder + text::stringWithFormat("/%@.%@", {Value(base), Value(extension)});
}

void CRichTextMenu::AddDatasourceCreateTime(
    const std::shared_ptr<CDataSourceMessageInputObj>& input) {
    // Does nothing when there is no input or it has no rows.
    if (!input || !input->arBackupfield()) return;
    const std::string now = submitCreateTime();
    for (const auto& row : *input->arBackupfield()) {
        if (!row) continue;
        // A row without a cell list gets an empty one, so it still receives the create time.
        if (!row->arBackupfield()) row->setArBackupfield(ObjectArray<CDictionaryObj>());
        auto& cells = *row->arBackupfield();
        // A row that already has a create-time cell keeps its own value, as a row read from a
        // local table may, and never gets a second one.
        const bool has = std::any_of(cells.begin(), cells.end(), [](const auto& cell) {
            return cell && cell->szItemcode() == CRichTextFrameAtt::kCreateTimeKey;
        });
        if (!has) cells.push_back(submitCell(CRichTextFrameAtt::kCreateTimeKey, now));
    }
}

bool CRichTextMenu::isRecordRTCtrlRunningIn(const std::shared_ptr<CRichTextFrameAtt>& page) {
    bool running = false;
    if (!page) return running;
    // Setting goOn to false ends the walk at the first visible, live record control that is
    // recording.
    page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
        auto record = std::dynamic_pointer_cast<CRecordRTAtt>(att);
        if (record && record->m_nCtrltype() == kRTCtrlRecord && record->m_bVisible() &&
            isAttributeLive(*record) && record->m_isRecording()) {
            running = true;
            goOn = false;
        }
    });
    return running;
}

bool CRichTextMenu::prepareUploadMediaFileFor(const std::shared_ptr<CRichTextFrameAtt>& page,
                                              const std::string& fileName,
                                              const std::string& uploadPath, int type) {
    // An empty name, or a type other than image or voice, has nothing to prepare and counts as
    // success.
    if (fileName.empty() || (type != kFormMediaImage && type != kFormMediaVoice)) return true;
    // The name may hold several entries separated by "|", and only the text before a comma in each
    // is the file name; "a.jpg,x|b.jpg" yields "a.jpg" and "b.jpg".
    for (const auto& entry : text::componentsSeparatedByString(fileName, "|")) {
        const std::string name = entry.substr(0, entry.find(','));
        // An unsafe name is skipped and logged; it does not fail the submission.
        if (!CRichTextFilePathHelper::isSafeFileName(name)) {
            ConsoleLog::format("media name \"%s\" skipped", name.c_str());
            continue;
        }
        const auto temporary = CRichTextFilePathHelper::fileStoreTmpFullPath(name);
        const auto permanent = CRichTextFilePathHelper::fileStoreFullPath(name, type);
        std::error_code error;
        // With an error_code, exists does not throw; an error leaves the file counted as absent.
        const bool inTemporary = temporary && std::filesystem::exists(*temporary, error);
        const bool inPermanent = permanent && std::filesystem::exists(*permanent, error);
        // A file missing from both stores is left out of the upload rather than failing it.
        if (!inTemporary && !inPermanent) {
            ConsoleLog::format("media file %s is in neither store; not uploaded", name.c_str());
            continue;
        }
        // The upload record is archived into the submission folder under the name
        // uploadBinaryFileNameFor gives. Its form id comes from the page's ID, or an empty string
        // when there is no page or ID.
        auto record = std::make_shared<CUploadFileObj>();
        record->setSzFilename(name);
        record->setSzFullpath(*permanent);
        record->setFormid(CGUID::GUIDBytesWithGUIDString(page ? page->m_szID().value_or("") : ""));
        const auto recordName = CRichTextFilePathHelper::uploadBinaryFileNameFor(name, type);
        // Failing to name or archive the record fails the whole submission, and the caller then
        // removes the folder.
        if (!recordName ||
            !KeyedArchiver::archiveRootObject(Value(record), uploadPath + "/" + *recordName))
            return false;
        // A file present in the temporary store is copied over the permanent path recorded above,
        // creating the type's folder first. The folder error is not checked, but a failed copy
        // fails the submission.
        if (inTemporary) {
            std::filesystem::create_directories(CRichTextFilePathHelper::fileStorePathForType(type),
                                                error);
            if (!submitCopyFile(*temporary, *permanent)) return false;
        }
    }
    return true;
}

// Returns 1 once the submission folder is complete, 0 when there is no form, page, step or context
// or nothing to send, or one of the submit codes. rightnow is not used.
int CRichTextMenu::UploadSheetData(const std::shared_ptr<CRichTextFrameAtt>& page,
                                   const std::shared_ptr<CMenuItemStep>& step, bool /*rightnow*/,
                                   const std::optional<std::string>& title,
                                   ErrorPtr* protocolerror) {
    std::shared_ptr<CWorkflowObj> workflow;
    // If the delegate does not answer this operation, workflow stays null and the function returns
    // 0 before anything is written.
    sendToDelegate(CRichTextMenuDelegateOp::GetWorkflowObj, [&](CRichTextMenuDelegate& d) {
        workflow = d.RichTextMenuGetWorkflowObj(*this);
    });
    auto context = CContext::GetContext();
    if (!workflow || !page || !step || !context) return 0;
    const std::string userNumber = context->m_szUsernumber();
    // The data source the sheet is sent to; empty when the step names none.
    const std::string target = step->m_szDs2().value_or("");
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    input->setSzDatasurceid(target);
    input->setArBackupfield(ObjectArray<CDictionaryObj>());
    std::optional<Dictionary> preview;
    std::shared_ptr<CDataSource> targetSource;

    // With this bit of the page's flags set, the rows come from the page's first full-screen
    // control; otherwise the page's own key-value pairs make one row.
    if (page->m_nQ() & 0x10) {
        auto control = page->FindFirstFullScreenCtrlAtt();
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        bool rowControl = true;
        // A list uses the step's save type, a grid fixed arguments, and a fold list first refuses
        // to go on while a section warning stands.
        if (auto list = std::dynamic_pointer_cast<CListRTAtt>(control)) {
            output = list->UpdataDataSource(step->m_saveDataType());
        } else if (auto grid = std::dynamic_pointer_cast<CTableGridRTAtt>(control)) {
            output = grid->UpdataDataSource(3, true);
        } else if (auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(control)) {
            if (fold->hasSectionWarning()) return kSubmitSectionWarning;
            output = fold->UpdataDataSourceForType(0);
        } else {
            // Any other control, or none, is not an error here: the input stays empty, and the
            // empty check below reports no rows through the error.
            rowControl = false;
        }
        const bool hasRows = output && output->arOutput() && !output->arOutput()->empty();
        // A list, grid or fold list that gives no output rows ends the step at once with
        // kSubmitNoRows.
        if (rowControl && !hasRows) return kSubmitNoRows;
        if (hasRows) {
            std::shared_ptr<CQueueDictionary> keys;
            // These are the page-level pairs for the target source. They are sent ahead of each
            // row, so a missing list is treated as empty.
            targetSource = page->GetKeyValueFromDSID(target, &keys, nullptr);
            if (!keys) keys = std::make_shared<CQueueDictionary>();
            const auto& first = output->arOutput()->front();
            const int controlType = control->m_nCtrltype();
            // For each cell of the first row, at most one pair is removed: the first plain pair
            // whose key equals the cell's code, or rich-text pair whose control type equals the
            // control's. For cells "a" and "b" with pairs a, c, b, only c is left. This keeps a
            // value the rows carry from being sent twice.
            if (first && first->arRow()) {
                for (const auto& cell : *first->arRow()) {
                    const std::string code = cell ? cell->szItemcode().value_or("") : "";
                    const auto& pairs = keys->arQueue();
                    for (size_t i = 0; i < pairs.size(); ++i) {
                        auto kv = std::dynamic_pointer_cast<CRichTextKv>(pairs[i]);
                        auto plain = std::dynamic_pointer_cast<CStringKv>(pairs[i]);
                        if ((plain && plain->szKey() == code) ||
                            (kv && kv->m_nCtrltype() == controlType)) {
                            // The break also keeps the index valid once the list has shrunk.
                            keys->removeObjectAtIndex(i);
                            break;
                        }
                    }
                }
            }
            // The remaining pairs become cells once, and a copy goes at the front of every row.
            const auto pageCells = submitPairsAsCells(keys);
            for (const auto& row : *output->arOutput()) {
                ObjectArray<CDictionaryObj> cells = pageCells;
                ObjectArray<CDictionaryObj> rowCells;
                if (row && row->arRow()) rowCells = *row->arRow();
                bool hasUser = false;
                // The first cell whose lowercased code matches the user-number key is replaced in
                // this copy by a new cell holding the current user's number, so the control's own
                // output cell is not changed. A row without one gets the cell appended.
                for (auto& cell : rowCells) {
                    if (cell && submitLower(cell->szItemcode().value_or("")) ==
                                    CRichTextFrameAtt::kUserNumberKey) {
                        cell = submitCell(cell->szItemcode().value_or(""), userNumber);
                        hasUser = true;
                        break;
                    }
                }
                if (!hasUser)
                    rowCells.push_back(submitCell(CRichTextFrameAtt::kUserNumberKey, userNumber));
                cells.insert(cells.end(), rowCells.begin(), rowCells.end());
                // One input row per output row: the page cells, then the row's cells.
                input->arBackupfield()->push_back(submitRow(std::move(cells)));
            }
        }
    } else {
        // This check runs only when the rows come from the page's own pairs.
        if (isRecordRTCtrlRunningIn(page)) return kSubmitRecording;
        std::shared_ptr<CQueueDictionary> keys;
        targetSource = page->GetKeyValueFromDSID(target, &keys, nullptr);
        // For each plain pair with an empty value, the walk stops at the first live control with
        // that key. The step fails only if that control is visible and has m_bNA set; a later
        // control with the same key is never checked.
        if (keys) {
            for (const auto& pair : keys->arQueue()) {
                auto kv = std::dynamic_pointer_cast<CStringKv>(pair);
                if (!kv || !kv->szValue().empty()) continue;
                std::shared_ptr<CRichTextCtrlAtt> required;
                page->EnumRichTextCtrlAtt(
                    [&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
                        if (att && att->m_szKey() == kv->szKey() && isAttributeLive(*att)) {
                            if (att->m_bNA() && att->m_bVisible()) required = att;
                            goOn = false;
                        }
                    });
                if (required) {
                    if (protocolerror) {
                        Dictionary info;
                        // The control travels in userInfo so stepUpload can show its title.
                        info.set(kSubmitRequiredKey, Value(required));
                        *protocolerror = NSError::errorWithDomain("", kSubmitRequiredEmpty, info);
                    }
                    return kSubmitRequiredEmpty;
                }
            }
        }
        // Unlike the row branch, every cell matching the user-number key gets the user's number,
        // and a missing one is put first rather than last.
        if (keys && keys->count() > 0) {
            ObjectArray<CDictionaryObj> cells = submitPairsAsCells(keys);
            bool hasUser = false;
            for (auto& cell : cells) {
                if (submitLower(cell->szItemcode().value_or("")) ==
                    CRichTextFrameAtt::kUserNumberKey) {
                    cell->setSzItemname(userNumber);
                    hasUser = true;
                }
            }
            if (!hasUser)
                cells.insert(cells.begin(),
                             submitCell(CRichTextFrameAtt::kUserNumberKey, userNumber));
            input->arBackupfield()->push_back(submitRow(std::move(cells)));
            // Only this branch sets the preview, which makes the submission also carry a .prekv
            // file and a copy of the form's file.
            preview = keys->toNSDictionary().value_or(Dictionary());
        }
    }
    // Runs before the empty check and adds nothing when there are no rows.
    AddDatasourceCreateTime(input);
    if (input->arBackupfield()->empty()) {
        // Nothing to send: told apart from the other answers of 0 by the error's code.
        if (protocolerror) *protocolerror = NSError::errorWithDomain("", kSubmitNoRows);
        return 0;
    }

    // Titles: title "T", page "P" and step "S" give "T P-S"; with no title, or an empty one, they
    // give "P-S".
    const int op = step->m_nOp();
    auto message = std::make_shared<CMessageInstanceObj>();
    const std::string pageTitle = page->m_szTitle().value_or("");
    const std::string stepTitle = step->m_szTitle().value_or("");
    message->setSzTitle(title && !title->empty()
                            ? text::stringWithFormat(
                                  "%@ %@-%@", {Value(*title), Value(pageTitle), Value(stepTitle)})
                            : pageTitle + text::stringWithFormat("-%@", {Value(stepTitle)}));
    // One new GUID gives the binary extend id and its lowercase string. The string names the
    // folder and the files inside it.
    const _GUID extend = CGUID::GUIDBytes();
    message->setExtendid(extend);
    message->setSzExtendid(CGUID::GUIDLowStringWithGUIDBytes(extend));
    message->setSendtime(CServiceTime::date());
    message->setNEnterprisenumber(context->m_nEnterprisenumber());
    // Type 3 marks a sheet handed to the delegate, 0 one that goes through the queue.
    message->setNMessagetype(op == kMenuOpHandSheetToDelegate ? 3 : 0);
    message->setNTargettype(1);

    const std::string extendId = *message->szExtendid();
    const std::string folder = submissionFolder(extendId);
    // Set when the queue refused the submission because its store cannot be read.
    bool queueUnreadable = false;
    // Each step returns false at the first failure, and the caller then deletes the whole folder.
    auto written = [&]() -> bool {
        std::error_code error;
        // create_directory returns false for a folder that already exists, so a repeated id fails
        // instead of mixing two submissions.
        if (!std::filesystem::create_directory(folder, error) || error) return false;
        // A source with m_bEnc set gets a marker file named <dsid>.enc holding the bytes "enc".
        if (targetSource && targetSource->m_bEnc() &&
            !submitWriteFile(submissionFile(folder, targetSource->m_szDsid(), "enc"), "enc"))
            return false;
        // Every cell whose value fileTypeForFileURL classes as media has its files prepared into
        // this folder.
        for (const auto& row : *input->arBackupfield()) {
            if (!row || !row->arBackupfield()) continue;
            for (const auto& cell : *row->arBackupfield()) {
                const auto value = cell ? cell->szItemname() : std::nullopt;
                const int type = CRichTextFilePathHelper::fileTypeForFileURL(value);
                if (type == kFormMediaOther) continue;
                if (!prepareUploadMediaFileFor(
                        page, CRichTextFilePathHelper::fileNameWithURL(*value), folder, type))
                    return false;
            }
        }
        // The preview gets the enterprise number as text and the message id. It is archived as
        // <id>.prekv, then the form's file at affair/<formId>/<formId> is copied in under the bare
        // id.
        if (preview) {
            preview->set("wfenternumber", Value(text::stringWithFormat(
                                              "%i", {Value(context->m_nEnterprisenumber())})));
            preview->set("sendmsgid", Value(extendId));
            if (!KeyedArchiver::archiveRootObject(Value(*preview),
                                                  submissionFile(folder, extendId, "prekv")))
                return false;
            const std::string formId = CGUID::GUIDStringWithGUIDBytes(workflow->workflowid());
            const std::string formFile = text::stringWithFormat(
                "%@/%@/%i/%@/%@/%@", {Value(context->m_szUserpath()), Value("ent"),
                                      Value(context->m_nEnterprisenumber()), Value("affair"),
                                      Value(formId), Value(formId)});
            if (!submitCopyFile(formFile, folder + "/" + extendId)) return false;
        }
        // The form is archived as <id>.wfobj whichever operation the step has.
        if (!KeyedArchiver::archiveRootObject(Value(workflow),
                                              submissionFile(folder, extendId, "wfobj")))
            return false;
        // For the queue operation the sheet is archived as .wsdskv and copied to .dskv. The
        // message is added to the queue only after every file is in place.
        if (op == kMenuOpQueueSheet) {
            const std::string sheet = submissionFile(folder, extendId, "wsdskv");
            if (!KeyedArchiver::archiveRootObject(Value(input), sheet)) return false;
            if (!submitCopyFile(sheet, submissionFile(folder, extendId, "dskv"))) return false;
            auto queue = CSendQueueManager::getSendQueueManager();
            if (!queue || !queue->addSendItem(message)) {
                // Recorded only when a manager exists and reports its store unreadable; any other
                // refusal counts as a write failure.
                queueUnreadable = queue && queue->isStoreUnreadable();
                return false;
            }
        }
        return true;
    };
    // Removing the folder, ignoring errors, leaves no partial submission behind. The returned code
    // tells a refused queue from a write failure.
    if (!written()) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        return queueUnreadable ? kSubmitQueueUnreadable : kSubmitWriteFailed;
    }
    // A handed-over sheet reaches the delegate only after its folder is complete, together with
    // the value of the key named by the step's m_szSr, or an empty Value when there is none.
    if (op == kMenuOpHandSheetToDelegate) {
        const auto value = page->GetValueFromKey(step->m_szSr().value_or(""));
        sendToDelegate(CRichTextMenuDelegateOp::UploadData, [&](CRichTextMenuDelegate& d) {
            d.richTextMenu(*this, input, message, value ? Value(*value) : Value());
        });
    }
    return 1;
}

// Reads rows of the local table named by m_szDs, filtered by the page's plain pairs, and queues
// them for the source named by m_szDs2 with message type 2.
int CRichTextMenu::UploadLocalDS(const std::shared_ptr<CRichTextFrameAtt>& page,
                                 const std::shared_ptr<CMenuItemStep>& step,
                                 const std::optional<std::string>& title) {
    auto context = CContext::GetContext();
    if (!page || !step || !context) return 0;
    std::shared_ptr<CQueueDictionary> keys;
    auto source = page->GetKeyValueFromDSID(step->m_szDs().value_or(""), &keys, nullptr);
    // kDSOpenFailed when the page gives no source; a failing select returns the store's own code.
    if (!source) return kDSOpenFailed;
    // Every column is selected. hasImages is set when any column name contains "img_" in any case.
    std::vector<std::string> heads = source->allOkey();
    const bool hasImages = std::any_of(heads.begin(), heads.end(), [](const std::string& h) {
        return submitLower(h).find("img_") != std::string::npos;
    });
    DSKeyValueList conditions;
    if (keys) {
        for (const auto& pair : keys->arQueue())
            if (auto kv = std::dynamic_pointer_cast<CStringKv>(pair)) conditions.push_back(kv);
    }
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    CDataSourceHelper store(context->m_nEnterprisenumber(), source);
    const int code = store.SelectDataSource(conditions, heads, output);
    if (code != kDSSuccess) return code;
    if (!output || !output->arOutput() || output->arOutput()->empty()) return kSubmitNoRows;

    const std::string userNumber = context->m_szUsernumber();
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    input->setSzDatasurceid(step->m_szDs2().value_or(""));
    input->setArBackupfield(ObjectArray<CDictionaryObj>());
    for (const auto& row : *output->arOutput()) {
        // Each row starts with the user-number cell, followed by all the row's cells unchanged. A
        // row with its own user-number column carries both.
        ObjectArray<CDictionaryObj> cells{
            submitCell(CRichTextFrameAtt::kUserNumberKey, userNumber)};
        if (row && row->arRow())
            cells.insert(cells.end(), row->arRow()->begin(), row->arRow()->end());
        input->arBackupfield()->push_back(submitRow(std::move(cells)));
    }
    AddDatasourceCreateTime(input);

    auto message = std::make_shared<CMessageInstanceObj>();
    const std::string pair = text::stringWithFormat(
        "%@-%@", {Value(page->m_szTitle().value_or("")), Value(step->m_szTitle().value_or(""))});
    // Here the title is joined with no space: "T", "P" and "S" give "TP-S"; with no title they
    // give "P-S".
    message->setSzTitle(
        title && !title->empty()
            ? *title + pair
            : page->m_szTitle().value_or("") +
                  text::stringWithFormat("-%@", {Value(step->m_szTitle().value_or(""))}));
    const _GUID extend = CGUID::GUIDBytes();
    message->setExtendid(extend);
    // The string form here comes from GUIDStringWithGUIDBytes, and it names the folder and files.
    message->setSzExtendid(CGUID::GUIDStringWithGUIDBytes(extend));
    message->setSendtime(CServiceTime::date());
    message->setNEnterprisenumber(context->m_nEnterprisenumber());
    message->setNMessagetype(2);
    message->setNTargettype(1);
    const std::string extendId = *message->szExtendid();
    const std::string folder = submissionFolder(extendId);
    // Set when the queue refused the submission because its store cannot be read.
    bool queueUnreadable = false;
    auto written = [&]() -> bool {
        std::error_code error;
        if (!std::filesystem::create_directory(folder, error) || error) return false;
        // A local-table submission writes only the .wsdskv archive: no .dskv copy, no form archive
        // and no preview.
        if (!KeyedArchiver::archiveRootObject(Value(input),
                                              submissionFile(folder, extendId, "wsdskv")))
            return false;
        auto target = page->FindDS(step->m_szDs2().value_or(""));
        if (target && target->m_bEnc() &&
            !submitWriteFile(submissionFile(folder, target->m_szDsid(), "enc"), "enc"))
            return false;
        // Image columns are found by the cell codes of the first row and then read at the same
        // positions in every row. First-row codes "name" and "IMG_a" give position 1; a row too
        // short for a position is skipped there.
        if (hasImages) {
            const auto& first = output->arOutput()->front();
            std::vector<size_t> positions;
            if (first && first->arRow()) {
                for (size_t i = 0; i < first->arRow()->size(); ++i) {
                    const auto& cell = (*first->arRow())[i];
                    if (cell && submitLower(cell->szItemcode().value_or("")).find("img_") !=
                                    std::string::npos)
                        positions.push_back(i);
                }
            }
            for (const auto& row : *output->arOutput()) {
                if (!row || !row->arRow()) continue;
                for (size_t at : positions) {
                    if (at >= row->arRow()->size() || !(*row->arRow())[at]) continue;
                    const auto value = (*row->arRow())[at]->szItemname();
                    const int type = CRichTextFilePathHelper::fileTypeForFileURL(value);
                    if (type == kFormMediaOther) continue;
                    if (!prepareUploadMediaFileFor(
                            page, CRichTextFilePathHelper::fileNameWithURL(*value), folder, type))
                        return false;
                }
            }
        }
        // The message is queued last, after every file is written.
        auto queue = CSendQueueManager::getSendQueueManager();
        if (queue && queue->addSendItem(message)) return true;
        queueUnreadable = queue && queue->isStoreUnreadable();
        return false;
    };
    if (!written()) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        return queueUnreadable ? kSubmitQueueUnreadable : kSubmitWriteFailed;
    }
    return 1;
}

// Always returns 0, which stepUpload reports as an upload failure.
int CRichTextMenu::Submit(const std::shared_ptr<CRichTextFrameAtt>& /*page*/, bool /*rightnow*/,
                          const std::optional<std::string>& /*title*/,
                          ErrorPtr* /*protocolerror*/) {
    // Sheets are always sent through the queue; there is no immediate submission.
    return 0;
}

CRichTextMenu::StepResult CRichTextMenu::stepUpload(RunState& run) {
    const int op = run.step->m_nOp();
    // The title is taken and cleared, so it applies to this upload only.
    const auto title = run.uploadTitle;
    run.uploadTitle.reset();
    ErrorPtr error;
    int code = 0;
    if (op == kMenuOpSubmitNow)
        code = Submit(run.page, run.step->m_nSt() != 0, title, &error);
    else if (op == kMenuOpUploadLocalDS)
        code = UploadLocalDS(run.page, run.step, title);
    else
        code = UploadSheetData(run.page, run.step, run.step->m_nSt() != 0, title, &error);

    StepResult result;
    // Any code other than 1 marks the step failed.
    result.failed = code != 1;
    // Uses the title of the control carried in the error's userInfo; with no error or no control,
    // the title is empty.
    auto requiredTitle = [&]() {
        std::string fieldTitle;
        if (error) {
            if (auto att = error->userInfo()[kSubmitRequiredKey].objectAs<CRichTextCtrlAtt>())
                fieldTitle = att->m_szTitle().value_or("");
        }
        return text::stringWithFormat("请填写“%@”！", {Value(fieldTitle)});
    };
    // Success, a write failure and a queue refusal get the same text for every operation. The
    // remaining codes are read per operation.
    if (code == 1) {
        result.message = "数据已成功保存到队列！";
    } else if (code == kSubmitWriteFailed) {
        result.message = "事务上传失败！";
    } else if (code == kSubmitQueueUnreadable) {
        result.message = queueRefusalMessage();
    } else if (op == kMenuOpSubmitNow) {
        result.message = code == kSubmitRecording       ? "录音过程中不能上传！"
                         : code == kSubmitRequiredEmpty ? requiredTitle()
                                                        : "事务上传失败！";
    } else if (op == kMenuOpUploadLocalDS) {
        result.message = code == kDSOpenFailed   ? "本地数据源不存在！"
                         : code == kSubmitNoRows ? "上传的数据不能为空！"
                         : code == kDSNoTable    ? "本地数据源无数据！"
                         : code == kSubmitSectionWarning ? "请将必填项（红字部分）填写完整！"
                                                         : "本地数据源访问错误！";
    } else {
        // A sheet with no rows is recognised by its code or by a 0 whose error has kSubmitNoRows.
        // Any other 0, such as a missing form, falls through to the last message.
        const bool noRows =
            code == kSubmitNoRows || (code == 0 && error && error->code() == kSubmitNoRows);
        result.message = noRows                          ? "上传的数据不能为空！"
                         : code == kSubmitSectionWarning ? "请将必填项（红字部分）填写完整！"
                         : code == kSubmitRecording     ? "录音过程中不能上传！"
                         : code == kSubmitRequiredEmpty ? requiredTitle()
                                                        : "数据上传超时！";
    }
    return result;
}
