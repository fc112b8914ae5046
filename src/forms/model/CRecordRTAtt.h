#pragma once
// The attribute of a voice record control: the file recorded into and played (a WAVE of
// 8 kHz mono speech, or a downloaded record), the AMR-NB file that is submitted, and whether a
// recording or a playback runs.
//
// Value: type 2 (key-values handed on to other pages) answers the full AMR path, "" when
// there is none; every other type "radio://" and the AMR file's name, "" when there is none.
// SetText keeps the text as the value and the download address and takes the file paths
// from its last path component.
//
// The conversion runs on a background queue while the submission reads m_isRecording from its
// worker: the paths and flags are guarded.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "CRichTextFields.h"
#include "CSimpelDownloadRTAtt.h"

class CRecordRTAtt : public CSimpelDownloadRTAtt {
public:
    static constexpr const char* kVoiceURLPrefix = "radio://";

    OBRIN_RT_ATT_CLASS(CRecordRTAtt)

    // No name: a new recording, "<guid>.wav" and "<guid>.amr" in the temporary folder under a
    // fresh lower-case GUID. A name: the record in the enterprise's download folder, and its
    // AMR form "<name without extension>.amr" in the temporary folder. A name that cannot be a
    // file ("", ".", "..", with "/") leaves both paths empty.
    void setFilePathWithFileName(const std::optional<std::string>& name);
    void SetText(const std::optional<std::string>& text, int type) override;
    std::string GetText(int type) const override;

    // Encodes the play file (8 kHz mono 16-bit WAVE) as AMR-NB at 12.2 kbit/s into the
    // upload path and clears m_isRecording. A missing play file changes nothing; a file that
    // cannot be read or converted, or an upload file that cannot be written, leaves no AMR
    // file behind and m_isRecording set, so a broken record is never submitted. YES when the
    // AMR file was written.
    bool converWavToAMR();
    // Decodes the upload file into a WAVE at the play path when it exists; YES on success.
    bool converAMRToWav();

    std::optional<std::string> m_szPlayFileFullPath() const;
    void setM_szPlayFileFullPath(std::optional<std::string> path);
    std::optional<std::string> m_szUploadFileFullPath() const;
    void setM_szUploadFileFullPath(std::optional<std::string> path);
    bool m_isRecording() const { return m_recording.load(); }
    void setM_isRecording(bool recording) { m_recording = recording; }
    bool m_isPlaying() const { return m_playing.load(); }
    void setM_isPlaying(bool playing) { m_playing = playing; }

    // Kept for the definition; the control does not use them.
    OBRIN_RT_FIELD(double, m_nMaxrecordtime, setM_nMaxrecordtime, 0)
    OBRIN_RT_FIELD(double, m_nCurrentrecordtime, setM_nCurrentrecordtime, 0)
    // "tl": the longest recording in seconds; 0 = no limit.
    OBRIN_RT_FIELD(double, m_nRecordforduration, setM_nRecordforduration, 0)
    // 0 records here; 1 the definition gave a record to download.
    OBRIN_RT_FIELD(unsigned, mode, setMode, 0)

private:
    mutable std::mutex m_pathMutex;
    std::optional<std::string> m_playPath;
    std::optional<std::string> m_uploadPath;
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_playing{false};
};
