#pragma once
// A file attached to a submission: staged photos and media files are archived as these,
// and the send queue's uploader reads the contents lazily from the path.
//
// No wire form. Keyed archive: "formid" (16 bytes), "filetype" (int32), "filename",
// "fullpath"; the contents are not archived.
//
// The application's container directory may get a new name between runs. When no file is
// found at the archived path and the path has the form ".../Applications/<old>/Documents...",
// the part between "Applications/" and "/Documents" is replaced by the last component of
// the application's current home directory; when a file is there, the repaired path is kept.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CGUID.h"
#include "KeyedArchive.h"
#include "Value.h"

class CUploadFileObj : public Coding {
public:
    CUploadFileObj() = default;

    std::string className() const override { return "CUploadFileObj"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;

    // m_buffer: the file's contents, loaded on first use (after the path repair above);
    // later calls answer the same data. Unset when the file cannot be read.
    const std::optional<Data>& buffer();
    // setM_buffer: replaces the contents.
    void setBuffer(std::optional<Data> value) { m_buffer = std::move(value); }

    // The path with its container part replaced by `home`'s last component, or nothing when
    // the path has no "Applications/<name>/Documents" part.
    static std::optional<std::string> repairedPath(const std::string& path,
                                                   const std::string& home);

    const std::optional<std::string>& szFilename() const { return m_szFilename; }
    void setSzFilename(std::optional<std::string> value) { m_szFilename = std::move(value); }
    int32_t nFiletype() const { return m_nFiletype; }
    void setNFiletype(int32_t value) { m_nFiletype = value; }
    const _GUID& formid() const { return m_formid; }
    void setFormid(const _GUID& value) { m_formid = value; }
    const std::optional<std::string>& szFullpath() const { return m_szFullpath; }
    void setSzFullpath(std::optional<std::string> value) { m_szFullpath = std::move(value); }

private:
    std::optional<std::string> m_szFilename;
    int32_t m_nFiletype = 0;
    _GUID m_formid;
    std::optional<std::string> m_szFullpath;
    std::optional<Data> m_buffer;
};
