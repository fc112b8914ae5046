#pragma once
// A file server on the loopback gateway peer: files by name, with the chunks each holds,
// kept across connections. A file is complete, and has its address, once every chunk
// arrived. Shared by the uploader's and the send queue's tests.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "CDataObj.h"
#include "CDictionaryObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "GatewayPeer.h"

namespace fstest {

constexpr int16_t kQuery = 14080;
constexpr int16_t kChunk = 14079;
// The package way: the bytes held of a file, then its packages.
constexpr int16_t kHeldLength = 13959;
constexpr int16_t kPackage = 13960;

inline Data envelopeOf(const std::shared_ptr<CFsfilesObj>& file) {
    CProtocolStream stream;
    CFsfilesObj::writeObj(stream, file);
    return stream.data();
}

// The item of a file-server request (14080: the file, 14079: the chunk) and its backup items.
template <class Item>
std::shared_ptr<Item> fileServerItem(const GatewayRequest& request,
                                     std::optional<ObjectArray<CDataObj>>* paras = nullptr,
                                     std::optional<int32_t> enterprise = std::nullopt) {
    CProtocolStream stream(request.body);
    stream.readGUID();
    const int32_t sentEnterprise = stream.readInt();
    if (enterprise) {
        EXPECT_EQ(sentEnterprise, *enterprise);
    }
    std::shared_ptr<Item> item;
    Item::readObj(stream, item);
    std::optional<ObjectArray<CDataObj>> list;
    CDataObj::readObjs(stream, list);
    if (paras) *paras = list;
    return item;
}

// The file server: files by name, with the chunks each holds, kept across connections. A
// file is complete, and has its address, once every chunk arrived.
class FileServer {
public:
    // Requests must name the enterprise when one is given.
    explicit FileServer(GatewayPeer& peer, std::optional<int32_t> enterprise = std::nullopt)
        : m_enterprise(enterprise) {
        peer.script(kQuery, [this](const GatewayRequest& r) { return query(r); });
        peer.script(kChunk, [this](const GatewayRequest& r) { return chunk(r); });
    }

    struct Chunk {
        std::string range;
        Data data;
    };

    // Called for each chunk before it is stored; a reply it gives is sent instead.
    void onChunk(std::function<std::optional<GatewayReply>(const CFschunksObj&)> hook) {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }
    // The address a completed file gets, by its name.
    void setAddressOf(std::function<std::string(const std::string&)> addressOf) {
        std::lock_guard lock(m_mutex);
        m_addressOf = std::move(addressOf);
    }
    void holdWhole(const std::string& name, const std::string& url) {
        std::lock_guard lock(m_mutex);
        m_files[name].url = url;
    }
    std::map<int32_t, Chunk> chunks(const std::string& name) {
        std::lock_guard lock(m_mutex);
        return m_files[name].chunks;
    }

    // Serves the package way too: the bytes held of a file by its name, and packages appended
    // to them (named by their "filename" parameter), each acknowledged by its id.
    void servePackages(GatewayPeer& peer) {
        peer.script(kHeldLength, [this](const GatewayRequest& r) { return heldLength(r); });
        peer.script(kPackage, [this](const GatewayRequest& r) { return package(r); });
    }
    // The bytes received by packages for the file.
    Data packaged(const std::string& name) {
        std::lock_guard lock(m_mutex);
        return m_packaged[name];
    }

private:
    struct File {
        int32_t length = 0;
        int32_t size = 0;
        std::map<int32_t, Chunk> chunks;
        std::string url;
        int32_t total() const { return size > 0 ? (length + size - 1) / size : 0; }
    };

    static std::string heldText(const File& file) {
        // Runs of held chunks as "a-b", single ones as "a".
        std::string text;
        for (auto it = file.chunks.begin(); it != file.chunks.end();) {
            int32_t first = it->first, last = first;
            while (++it != file.chunks.end() && it->first == last + 1) last = it->first;
            if (!text.empty()) text += ",";
            text += first == last ? std::to_string(first)
                                  : std::to_string(first) + "-" + std::to_string(last);
        }
        return text;
    }

    std::shared_ptr<CFsfilesObj> describe(const std::string& name, const File& file) {
        auto reply = std::make_shared<CFsfilesObj>();
        reply->setSzFileid(name.substr(0, name.find('.')));
        reply->setSzFilename(name);
        reply->setNLength(file.length);
        reply->setNChunksize(file.size);
        reply->setNChunktotal(file.total());
        reply->setSzUploadchunks(heldText(file));
        reply->setSzUrl(file.url);
        return reply;
    }

    GatewayReply query(const GatewayRequest& request) {
        auto asked = fileServerItem<CFsfilesObj>(request, nullptr, m_enterprise);
        if (!asked) return GatewayReply::error(-1, "no file");
        std::lock_guard lock(m_mutex);
        File& file = m_files[asked->szFilename().value_or("")];
        file.length = asked->nLength();
        file.size = asked->nChunksize();
        return GatewayReply::ok(envelopeOf(describe(asked->szFilename().value_or(""), file)));
    }

    GatewayReply chunk(const GatewayRequest& request) {
        auto sent = fileServerItem<CFschunksObj>(request, nullptr, m_enterprise);
        if (!sent) return GatewayReply::error(-1, "no chunk");
        std::function<std::optional<GatewayReply>(const CFschunksObj&)> hook;
        {
            std::lock_guard lock(m_mutex);
            hook = m_hook;
        }
        if (hook)
            if (auto reply = hook(*sent)) return *reply;
        std::lock_guard lock(m_mutex);
        const std::string name = sent->szFilename().value_or("");
        File& file = m_files[name];
        file.chunks[sent->nChunknum()] = {sent->szChunkrange().value_or(""),
                                          sent->data().value_or(Data{})};
        if (static_cast<int32_t>(file.chunks.size()) == file.total())
            file.url = m_addressOf ? m_addressOf(name) : "http://fs.example/files/" + name;
        auto reply = describe(name, file);
        return GatewayReply::ok(envelopeOf(reply));
    }

    GatewayReply heldLength(const GatewayRequest& request) {
        CProtocolStream stream(request.body);
        stream.readInt();
        stream.readGUID();
        const std::string name = stream.readString().value_or("");
        std::lock_guard lock(m_mutex);
        CProtocolStream out;
        out.writeInt(static_cast<int32_t>(m_packaged[name].size()));
        return GatewayReply::ok(out.data());
    }

    GatewayReply package(const GatewayRequest& request) {
        CProtocolStream stream(request.body);
        uint32_t end = 0;
        if (!CModelBaseObj::readEnvelopeHead(stream, end)) return GatewayReply::error(-1, "none");
        stream.readInt();
        stream.readInt();
        const int32_t id = stream.readInt();
        stream.readInt();
        const Data bytes = stream.readData().value_or(Data{});
        std::optional<ObjectArray<CDictionaryObj>> paras;
        CDictionaryObj::readObjs(stream, paras);
        std::string name;
        for (const auto& item : paras.value_or(ObjectArray<CDictionaryObj>{}))
            if (item && item->szItemcode() == std::string("filename"))
                name = item->szItemname().value_or("");
        std::lock_guard lock(m_mutex);
        Data& held = m_packaged[name];
        held.insert(held.end(), bytes.begin(), bytes.end());
        CProtocolStream out;
        out.writeInt(id);
        return GatewayReply::ok(out.data());
    }

    std::mutex m_mutex;
    std::map<std::string, Data> m_packaged;
    std::map<std::string, File> m_files;
    std::function<std::optional<GatewayReply>(const CFschunksObj&)> m_hook;
    std::function<std::string(const std::string&)> m_addressOf;
    const std::optional<int32_t> m_enterprise;
};

}  // namespace fstest
