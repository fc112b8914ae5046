// The demo enterprise's business commands: catalogue, data sources, submissions, offline data
// files, the topic check, server time and positions.

#include "DemoState.h"

namespace demo {

// Registers the business handlers in s.handlers on the same pattern as the account handlers.
// Handlers that only read the loaded data take no lock, while those that touch rows, submissions,
// packages or change times lock st->mutex.
void installBusinessHandlers(Server::State& s) {
    auto& h = s.handlers;
    Server::State* st = &s;

    // --- Catalogue and data sources.
    h[kBizDirectory] = [st](const GatewayRequest&, CProtocolStream&) {
        // The whole catalogue is sent, whatever the request holds.
        return GatewayReply::ok(wire::directoryReply(st->data->catalogue));
    };
    h[kBusinessList] = [st](const GatewayRequest&, CProtocolStream& in) {
        // An int, a string and a GUID are skipped to reach the enterprise number.
        in.readInt();
        in.readString();
        in.readGUID();
        const int32_t enterprise = in.readInt();
        return GatewayReply::ok(wire::formListReply(st->data->catalogue, enterprise));
    };
    h[kGetBusiness] = [st](const GatewayRequest&, CProtocolStream& in) {
        const _GUID id = in.readGUID();
        in.readGUID();
        const int32_t enterprise = in.readInt();
        // Directories and forms are searched in catalogue order, and the first form with the id
        // answers, together with its directory's code.
        for (const Directory& d : st->data->catalogue)
            for (const Form& f : d.forms)
                if (f.id == id) return GatewayReply::ok(wire::formReply(f, d.code, enterprise));
        return GatewayReply::error(kRefused, "表单不存在");
    };
    h[kCheckWorkflow] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::missingList());
    };
    h[kDataSourceDefine] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t enterprise = in.readInt();
        std::optional<std::vector<std::shared_ptr<CGUID>>> ids;
        in.readGUIDs(ids);
        std::vector<const DataSource*> list;
        for (const DataSource& source : st->data->dataSources) {
            // An absent or empty id list asks for every source. Otherwise only sources named in
            // the list are sent, in data order rather than request order, and unknown ids are
            // ignored.
            bool wanted = !ids || ids->empty();
            if (ids)
                for (const auto& id : *ids)
                    if (id && id->guid() == source.id) wanted = true;
            if (wanted) list.push_back(&source);
        }
        return GatewayReply::ok(wire::dataSourceDefineReply(list, enterprise));
    };
    h[kGetDataSource] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t enterprise = in.readInt();
        in.readGUID();
        // The input object: the data source's id, its input items and, for a row the send
        // queue uploads, the row's cells as the back-up fields of a back-up item.
        std::string dsid;
        std::map<std::string, std::string> inputs;
        std::vector<std::map<std::string, std::string>> uploads;
        uint32_t bodyEnd = 0;
        // Without an input object, dsid and the inputs stay empty and no rows are uploaded.
        if (CModelBaseObj::readEnvelopeHead(in, bodyEnd)) {
            dsid = in.readString().value_or("");
            std::optional<ObjectArray<CDictionaryObj>> items;
            CDictionaryObj::readObjs(in, items);
            if (items)
                for (const auto& item : *items)
                    if (item && item->szItemcode())
                        inputs[*item->szItemcode()] = item->szItemname().value_or("");
            // An int, a string and a list count are skipped. The nested object that follows is
            // skipped whole, up to its body end.
            in.readInt();
            in.readString();
            in.readListCount();
            uint32_t unusedEnd = 0;
            if (CModelBaseObj::readEnvelopeHead(in, unusedEnd)) in.moveToBodyEnd(unusedEnd);
            std::optional<ObjectArray<CDictionaryObj>> backup;
            CDictionaryObj::readObjs(in, backup);
            if (backup)
                for (const auto& entry : *backup) {
                    // Entries without back-up fields are skipped. Each other entry becomes one
                    // uploaded row.
                    if (!entry || !entry->arBackupfield() || entry->arBackupfield()->empty())
                        continue;
                    std::map<std::string, std::string> row;
                    for (const auto& cell : *entry->arBackupfield())
                        if (cell && cell->szItemcode())
                            row[*cell->szItemcode()] = cell->szItemname().value_or("");
                    uploads.push_back(std::move(row));
                }
        }
        // The text is tried first as a GUID, then as a source's id text or name.
        const DataSource* source = st->data->dataSourceByText(dsid);
        if (!source) {
            st->log("query of an unknown data source " + dsid);
            return GatewayReply::error(kRefused, "数据源不存在");
        }
        if (!uploads.empty()) {
            std::lock_guard lock(st->mutex);
            // The send queue names its submission; one stored already is answered as stored.
            auto id = inputs.find("sendmsgid");
            // Without a sendmsgid input, every upload is stored.
            if (id != inputs.end() && !st->firstSubmission("record " + id->second)) {
                st->log("submission " + id->second + " is stored already");
                return GatewayReply::ok(wire::rowsReply({}));
            }
            // Uploaded rows are stored with user 0, because this query carries no session lookup.
            for (auto& row : uploads) st->addRow(enterprise, *source, std::move(row), 0);
            return GatewayReply::ok(wire::rowsReply({}));
        }
        std::lock_guard lock(st->mutex);
        std::vector<std::vector<std::pair<std::string, std::string>>> rows;
        // Builds cells in the order of the source's fields, so every row has the same shape. A
        // field the row lacks is sent as an empty text.
        auto cellsOf = [&](const std::map<std::string, std::string>& row) {
            std::vector<std::pair<std::string, std::string>> cells;
            for (const std::string& field : source->fields) {
                auto it = row.find(field);
                cells.emplace_back(field, it == row.end() ? std::string() : it->second);
            }
            return cells;
        };
        if (source->table.rfind("statistics:", 0) == 0) {
            // "statistics:" is 11 characters long, so a table "statistics:orders" asks for the
            // figures named "orders". This answers at most one row.
            auto figures = st->statistics(enterprise, source->table.substr(11));
            if (!figures.empty()) rows.push_back(cellsOf(figures));
            return GatewayReply::ok(wire::rowsReply(rows));
        }
        // A range filter needs both the latitude and the longitude. Without "specialkilo", the
        // radius is 1000.
        const bool range = inputs.count("speciallat") && inputs.count("speciallng");
        const double lat = range ? std::atof(inputs["speciallat"].c_str()) : 0;
        const double lon = range ? std::atof(inputs["speciallng"].c_str()) : 0;
        const double radius =
            inputs.count("specialkilo") ? std::atof(inputs["specialkilo"].c_str()) : 1000;
        // The client names its user in every query; a published source is not narrowed by it.
        const bool published = source->published;
        for (const auto& row : st->rowsOf(enterprise, source->table)) {
            bool match = true;
            // An empty input, or one whose key starts with "special", filters nothing. Every other
            // input must equal the row's cell, but a key the row lacks does not exclude it. For
            // example, with usernumber "5201001", a row holding "5201002" is dropped unless the
            // source is published.
            for (const auto& [key, value] : inputs) {
                if (value.empty() || key.rfind("special", 0) == 0) continue;
                if (published && key == "usernumber") continue;
                auto cell = row.find(key);
                if (cell != row.end() && cell->second != value) match = false;
            }
            if (match && range) {
                auto qlon = row.find("qzlon");
                auto qlat = row.find("qzlat");
                // Under a range query, a row without qzlon or qzlat is dropped. The arguments go
                // longitude first.
                match = qlon != row.end() && qlat != row.end() &&
                        demoDistance(lon, lat, std::atof(qlon->second.c_str()),
                                     std::atof(qlat->second.c_str())) <= radius;
            }
            if (match) rows.push_back(cellsOf(row));
        }
        return GatewayReply::ok(wire::rowsReply(rows));
    };
    h[kSubmitBusiness] = [st](const GatewayRequest&, CProtocolStream& in) {
        const _GUID session = in.readGUID();
        const int32_t enterprise = in.readInt();
        std::shared_ptr<CWorkflowMessageObj> message;
        CWorkflowMessageObj::readObj(in, message);
        if (!message) return GatewayReply::error(kRefused, "提交的内容为空");
        std::lock_guard lock(st->mutex);
        // The message's data source id is tried first, then the data source of its form.
        const DataSource* source = st->data->dataSource(message->dataSourceid());
        if (!source)
            if (const Form* form = st->data->form(message->workflowid()))
                source = st->data->dataSource(form->dataSource);
        if (!source) {
            st->log("submission of an unknown form " + guidText(message->workflowid()));
            return GatewayReply::error(kRefused, "表单不存在");
        }
        std::map<std::string, std::string> row;
        for (const auto& item : message->arKeyValue().value_or(ObjectArray<CDictionaryObj>{}))
            if (item && item->szItemcode())
                row[*item->szItemcode()] = item->szItemname().value_or("");
        // The submitter's user number comes from the session, or is 0 when the session is not
        // held.
        auto user = st->sessions.find(session);
        // A submission is known by its process id; one stored already is not stored again.
        const bool known =
            message->workflowProcessid() != _GUID{} &&
            !st->firstSubmission("process " + guidText(message->workflowProcessid()));
        if (known)
            st->log("submission " + guidText(message->workflowProcessid()) + " is stored already");
        else
            st->addRow(enterprise, *source, std::move(row),
                       user == st->sessions.end() ? 0 : user->second);
        _GUID process = message->workflowProcessid();
        // Without a process id, the reply GUID is built from the current time text and the form
        // id, so it changes as the time text changes.
        if (process == _GUID{}) process = guidOfName(demoNowText() + guidText(message->formid()));
        return GatewayReply::ok(wire::guidReply(process));
    };
    // --- Attachments by packages: how much of a file is held, then its packages.
    h[kUploadedLength] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readInt();
        in.readGUID();
        const std::string name = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        auto held = st->packaged.find(name);
        CProtocolStream out;
        // Answers the count of bytes gathered so far under that name, or 0 for a name never seen.
        out.writeInt(held == st->packaged.end() ? 0 : static_cast<int32_t>(held->second.size()));
        return GatewayReply::ok(out.data());
    };
    h[kUploadPackage] = [st](const GatewayRequest&, CProtocolStream& in) {
        uint32_t bodyEnd = 0;
        if (!CModelBaseObj::readEnvelopeHead(in, bodyEnd))
            return GatewayReply::error(kRefused, "没有数据");
        // The envelope holds, in order: total length, an int, the package id, an int, the bytes,
        // and the parameters. Only the package id and the total length are used.
        const int32_t length = in.readInt();
        in.readInt();
        const int32_t id = in.readInt();
        in.readInt();
        const Data bytes = in.readData().value_or(Data{});
        std::optional<ObjectArray<CDictionaryObj>> paras;
        CDictionaryObj::readObjs(in, paras);
        std::string name;
        for (const auto& item : paras.value_or(ObjectArray<CDictionaryObj>{}))
            if (item && item->szItemcode() == std::string("filename"))
                name = item->szItemname().value_or("");
        // A missing file name, or a length of zero or less, is refused before anything is stored.
        if (name.empty() || length <= 0) return GatewayReply::error(kRefused, "没有文件名");
        std::lock_guard lock(st->mutex);
        Data& held = st->packaged[name];
        // An overflowing package is refused and not appended. For a length of 100 with 60 bytes
        // held, a 50-byte package gives 110, so it is refused and 60 bytes stay held.
        if (held.size() + bytes.size() > static_cast<size_t>(length))
            return GatewayReply::error(kRefused, "文件长度不符");
        held.insert(held.end(), bytes.begin(), bytes.end());
        // Only the package that brings the held size to exactly the total publishes the file, and
        // only when an HTTP peer exists. The file and its thumbnail are served with the same
        // bytes.
        if (held.size() == static_cast<size_t>(length) && st->httpPeer) {
            // Served under the name the client keeps in the record.
            const HttpReply reply = HttpReply::ok(held).honourRange();
            st->httpPeer->script("GET", "/file/" + name, reply);
            st->httpPeer->script("GET", "/thumb/" + name, reply);
            st->log("upload complete: " + name + " (" + std::to_string(length) + " bytes) as " +
                    name);
        }
        CProtocolStream out;
        // The reply echoes the package id.
        out.writeInt(id);
        return GatewayReply::ok(out.data());
    };
    // --- Offline data files: the store and product tables as SQLite packages over HTTP.
    h[kDataFiles] = [st](const GatewayRequest&, CProtocolStream& in) {
        const int32_t enterprise = in.readInt();
        std::lock_guard lock(st->mutex);
        std::vector<std::pair<const DataSource*, Date>> sources;
        // Only offline sources are listed, each with the time its rows last changed for this
        // enterprise.
        for (const DataSource& source : st->data->dataSources)
            if (source.offline)
                sources.emplace_back(&source, Date{st->changedAt(enterprise, source)});
        return GatewayReply::ok(wire::dataFileListReply(sources, enterprise));
    };
    h[kFilePathByType] = [st](const GatewayRequest&, CProtocolStream& in) {
        // The enterprise is read, a GUID and two ints are skipped, and then the parameters are
        // read.
        const int32_t enterprise = in.readInt();
        in.readGUID();
        in.readInt();
        in.readInt();
        std::optional<ObjectArray<CDictionaryObj>> params;
        CDictionaryObj::readObjs(in, params);
        std::string dsid;
        for (const auto& item : params.value_or(ObjectArray<CDictionaryObj>{}))
            if (item && item->szItemcode() == "datasourceid")
                dsid = item->szItemname().value_or("");
        const DataSource* source = st->data->dataSourceByText(dsid);
        // An unknown or online source gets an empty item list, not an error.
        if (!source || !source->offline) {
            st->log("no offline data file for " + dsid);
            return GatewayReply::ok(wire::itemListReply({}));
        }
        std::lock_guard lock(st->mutex);
        return GatewayReply::ok(wire::itemListReply({
            {"filepath", st->offlineURL(enterprise, *source)},
            {"enctrans", "0"},
            {"tablename", source->localTable},
            {"filetime", demoTimeText(st->changedAt(enterprise, *source))},
        }));
    };
    h[kCheckTopic] = [st](const GatewayRequest&, CProtocolStream& in) {
        const int32_t enterprise = in.readInt();
        in.readGUID();
        in.readInt();
        in.readInt();
        in.readInt();
        const int32_t build = in.readInt();
        // A newer package than the client's: its address; the client's own build: nothing.
        if (st->topicBuild > build && st->data->enterprise(enterprise))
            return GatewayReply::ok(wire::textReply(st->topicURL));
        return GatewayReply::ok(wire::textReply(""));
    };
    h[kServerTime] = [](const GatewayRequest&, CProtocolStream&) {
        // Seconds are scaled to milliseconds, so the time has one-second resolution.
        return GatewayReply::ok(wire::longReply(static_cast<int64_t>(std::time(nullptr)) * 1000));
    };
    h[kSendGIS] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::flagReply(1));
    };
}

}  // namespace demo
