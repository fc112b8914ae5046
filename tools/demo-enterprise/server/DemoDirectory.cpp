// The demo enterprise's information centre, address book and file server.

#include "DemoState.h"

namespace demo {

// Registers the information, address book and file server handlers in the state's handler map;
// each handler captures a raw pointer to the state and parses the request stream field by field,
// so the reads must follow the client's field order exactly.
void installDirectoryHandlers(Server::State& s) {
    auto& h = s.handlers;
    Server::State* st = &s;

    // --- Information: notices, their details and comments, files.
    h[kInfoDirectory] = [](const GatewayRequest&, CProtocolStream&) {
        // The information directory is fixed whatever the request carries: one directory with code
        // "1.1" and no forms.
        return GatewayReply::ok(wire::directoryReply({Directory{"公司通知", "1.1", {}}}));
    };
    // Every information request opens with the session, the enterprise and the user.
    h[kInfoNoticeList] = [st](const GatewayRequest&, CProtocolStream& in) {
        // The session GUID is read only to move past it; the enterprise that follows picks whose
        // tables answer.
        in.readGUID();
        const int32_t enterprise = in.readInt();
        // Tables are read under the state mutex, as every other reader of the state's tables here
        // does.
        std::lock_guard lock(st->mutex);
        return GatewayReply::ok(wire::noticeListReply(st->tablesOf(enterprise).at("notices").rows));
    };
    h[kInfoFileList] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t enterprise = in.readInt();
        std::lock_guard lock(st->mutex);
        return GatewayReply::ok(wire::fileListReply(st->tablesOf(enterprise).at("files").rows));
    };
    h[kInfoNoticeDetail] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t enterprise = in.readInt();
        // The user number is skipped, so every user of an enterprise sees the same notices.
        in.readInt();
        // The notice id is turned into lower-case GUID text so it compares equal with the text of
        // the "id" column.
        const std::string id = guidText(in.readGUID());
        std::lock_guard lock(st->mutex);
        for (const auto& row : st->tablesOf(enterprise).at("notices").rows)
            if (row.at("id") == id) return GatewayReply::ok(wire::noticeDetailReply(row));
        // An id that matches no notice row is refused rather than answered with an empty detail.
        return GatewayReply::error(kRefused, "通知不存在");
    };
    // A submitted comment names its notice in the client's GUID text (upper case), the data in
    // lower case: notice ids compare as GUIDs.
    h[kInfoCommentCount] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t enterprise = in.readInt();
        in.readInt();
        const std::string id = guidText(in.readGUID());
        std::lock_guard lock(st->mutex);
        int32_t count = 0;
        // Each "infonotiid" is parsed and printed again in lower case, so upper-case text such as
        // "ABCD…" still matches "abcd…"; rows without that column never count.
        for (const auto& row : st->tablesOf(enterprise).at("comments").rows)
            if (row.count("infonotiid") && guidText(guidOfText(row.at("infonotiid"))) == id)
                ++count;
        return GatewayReply::ok(wire::intReply(count));
    };
    h[kInfoComments] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t enterprise = in.readInt();
        in.readInt();
        const std::string id = guidText(in.readGUID());
        std::lock_guard lock(st->mutex);
        // Matching comments keep the order of the comments table.
        std::vector<std::map<std::string, std::string>> rows;
        for (const auto& row : st->tablesOf(enterprise).at("comments").rows)
            if (row.count("infonotiid") && guidText(guidOfText(row.at("infonotiid"))) == id)
                rows.push_back(row);
        return GatewayReply::ok(wire::commentListReply(rows));
    };
    // --- Address book: each enterprise's own organisation tree, the contacts of a subtree in
    // pages. The requests open with the enterprise, the session and the user.
    h[kEntOrg] = [st](const GatewayRequest&, CProtocolStream& in) {
        // The organisation tree comes from the data as loaded, not from the state's tables, so no
        // lock is taken; each (code, name) node goes out with the name first and the code second.
        const int32_t enterprise = in.readInt();
        std::vector<Directory> nodes;
        for (const auto& node : st->data->addressBookOf(enterprise).orgNodes)
            nodes.push_back({node.second, node.first, {}});
        return GatewayReply::ok(wire::directoryReply(nodes));
    };
    // The enterprise and the node of the conditions.
    auto readCondition = [](CProtocolStream& in) {
        const int32_t enterprise = in.readInt();
        in.readGUID();
        in.readInt();
        std::optional<ObjectArray<CDictionaryObj>> items;
        CDictionaryObj::readObjs(in, items);
        std::string node;
        if (items)
            for (const auto& item : *items)
                if (item && item->szItemcode() == "nodecode")
                    node = item->szItemname().value_or("");
        return std::pair{enterprise, node};
    };
    // The count and the page handlers read the condition the same way, so the page fields are read
    // after it.
    h[kEntContactCount] = [st, readCondition](const GatewayRequest&, CProtocolStream& in) {
        const auto [enterprise, node] = readCondition(in);
        return GatewayReply::ok(
            wire::intReply(static_cast<int32_t>(st->contactsUnder(enterprise, node).size())));
    };
    h[kEntContacts] = [st, readCondition](const GatewayRequest&, CProtocolStream& in) {
        const auto [enterprise, node] = readCondition(in);
        const int32_t page = in.readInt();
        const int32_t size = in.readInt();
        // Pages count from 1; a zero or negative page or size is refused before it is converted to
        // size_t.
        if (page < 1 || size < 1) return GatewayReply::error(kRefused, "分页参数不正确");
        const auto all = st->contactsUnder(enterprise, node);
        std::vector<const Contact*> slice;
        // The slice starts at (page - 1) × size: page 2 of size 10 takes indexes 10 to 19, fewer
        // at the end, and a page past the end gives an empty list.
        for (size_t i = static_cast<size_t>(page - 1) * static_cast<size_t>(size);
             i < all.size() && slice.size() < static_cast<size_t>(size); ++i)
            slice.push_back(all[i]);
        return GatewayReply::ok(wire::contactListReply(slice));
    };
    // --- The file server: chunked uploads of attachments, kept by file name.
    h[kQueryFiles] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        in.readInt();
        std::shared_ptr<CFsfilesObj> asked;
        CFsfilesObj::readObj(in, asked);
        if (!asked || !asked->szFilename()) return GatewayReply::error(kRefused, "没有文件");
        std::lock_guard lock(st->mutex);
        const std::string name = *asked->szFilename();
        // The first query for a name creates its record; until the upload completes, each query
        // sets the length and chunk size again, and after that they stay fixed.
        auto& upload = st->uploads[name];
        if (upload.url.empty()) {
            upload.length = asked->nLength();
            upload.chunkSize = asked->nChunksize();
        }
        CProtocolStream out;
        CFsfilesObj::writeObj(out, st->describeUpload(name, upload));
        return GatewayReply::ok(out.data());
    };
    h[kUploadChunks] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        in.readInt();
        std::shared_ptr<CFschunksObj> chunk;
        CFschunksObj::readObj(in, chunk);
        if (!chunk || !chunk->szFilename()) return GatewayReply::error(kRefused, "没有数据");
        std::lock_guard lock(st->mutex);
        const std::string name = *chunk->szFilename();
        auto& upload = st->uploads[name];
        // Chunks are keyed by number: a resent chunk replaces the earlier bytes without raising
        // the count, and a chunk without data is stored empty.
        upload.chunks[chunk->nChunknum()] = chunk->data().value_or(Data{});
        // Completes once, when the number of distinct chunks reaches total() and no URL is set
        // yet; a total of 0 never completes.
        if (upload.url.empty() && upload.total() > 0 &&
            static_cast<int32_t>(upload.chunks.size()) == upload.total()) {
            Data whole;
            for (const auto& [number, bytes] : upload.chunks)
                whole.insert(whole.end(), bytes.begin(), bytes.end());
            // The server's own name for the file, which the client writes into the record; the
            // file and its thumbnail are served under the configuration's file addresses.
            const std::string stored = "demo-" + name;
            upload.url = st->httpBase + "/file/" + stored;
            // One reply serves both the file and its thumbnail path, and range requests are
            // honoured.
            const HttpReply reply = HttpReply::ok(std::move(whole)).honourRange();
            st->httpPeer->script("GET", "/file/" + stored, reply);
            st->httpPeer->script("GET", "/thumb/" + stored, reply);
            // The length logged is the one the query gave, not the size of the joined bytes.
            st->log("upload complete: " + name + " (" + std::to_string(upload.length) +
                    " bytes) as " + stored);
        }
        CProtocolStream out;
        CFsfilesObj::writeObj(out, st->describeUpload(name, upload));
        return GatewayReply::ok(out.data());
    };
}

}  // namespace demo
