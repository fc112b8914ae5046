#pragma once
// File paths and file operations of the whole client (every data file lives under the
// Documents path), shortcuts on the default notification centre, device facts, a byte-array
// builder and block-scoped locking.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Lock.h"
#include "NotificationCenter.h"
#include "Value.h"

// What a server text that names a local file is.
enum class CServerNameKind {
    // A name as it is: a file name, a form or record id, an archive entry, a package member.
    kName,
    // A download URL: the part after its last slash or backslash, before any "?" or "#",
    // names the file.
    kURL,
};

class CFileHelper {
public:
    // Sets the Documents path ($OBRIN_HOME/Documents, see FileManager) when it is not set yet.
    // Called at launch.
    static void initPath();
    // The Documents path; empty before initPath.
    static std::string getDocumentPath();
    static std::string getTempPath();

    // Creates one directory, without intermediates; a failure (parent missing, already
    // there) is ignored.
    static void createDir(const std::string& path);
    // The number of entries of the directory, not counting a ".DS_Store" entry; `files`
    // (when given) receives the full listing, ".DS_Store" included. A missing directory
    // counts 0 with an empty listing.
    static int32_t isDirEmptyFiles(const std::string& path,
                                   std::vector<std::string>* files = nullptr);
    // The listing without ".DS_Store" (into `files` when given) and its size.
    static int32_t isDirEmptyContainFiles(const std::string& path,
                                          std::vector<std::string>* files = nullptr);

    // The name under which a file that a server text names is kept on this device. Nothing
    // when the text gives no name that stays inside the folder it is joined to: an empty
    // name, ".", "..", a name holding a slash, a backslash or a NUL (so no absolute path
    // either), a percent escape that decodes to one of these, or a name longer than 255
    // bytes. Every path built from a server's text goes through this; a refusal is an error
    // the caller reports, never a reason to fall back to the raw text.
    static std::optional<std::string> localFileName(std::string_view serverText,
                                                    CServerNameKind kind = CServerNameKind::kName);
    // The folder joined with localFileName of the text; nothing when the name is refused.
    static std::optional<std::string> localFilePath(const std::string& folder,
                                                    std::string_view serverText,
                                                    CServerNameKind kind = CServerNameKind::kName);
    // Removes one file (or a symbolic link, not what it points to); never a directory. False
    // when nothing was there, the path is a directory, or the removal failed.
    static bool deleteSingleFile(const std::string& path);

    static bool isFileDirExist(const std::string& path);
    static bool isFileExist(const std::string& path);
    static bool isDirExist(const std::string& path);
    // Removes the file or the whole tree; true on success.
    static bool deleteFileDir(const std::string& path);
    // The size of a regular file (also a read-only one); 0 when there is none.
    static int64_t getFileSize(const std::string& path);
    // Copy and move of a file or tree; failures are ignored.
    static void copySource(const std::string& source, const std::string& toTarget);
    static void moveSource(const std::string& source, const std::string& toTarget);

    // Reads every entry of the directory except ".DS_Store", in the file system's order, as a
    // keyed archive, and appends to `array` (cleared first) each root object that reads.
    // 0 and `array` untouched when the directory is missing or empty; else 1.
    static int32_t enumArchiveFileToObjs(const std::string& path, Array* array);
    // "NSFileSize", "NSFileModificationDate" and "NSFileType" ("NSFileTypeRegular",
    // "NSFileTypeDirectory" or "NSFileTypeOther") of the item; nothing when it is missing.
    static std::optional<Dictionary> getFileAttributes(const std::string& path);

    // Free, total and used bytes of the file system holding the home directory; 0 when it
    // cannot be asked.
    static int64_t getSystemFreeSize();
    static int64_t getSystemTotalSize();
    static int64_t getSystemUsedSize();
};

// Notification names with their handlers, for registering several at once.
using NotificationHandlers = std::vector<std::pair<std::string, NotificationCenter::Handler>>;

// Shortcuts on the default notification centre.
class NotificationCenterExtend {
public:
    // Registers the observer with each handler for its name and the object (nil: any).
    static void addObserver(const void* observer, const NotificationHandlers& dictionarySelector,
                            const NotificationObject& object = {});
    // Registers each handler on the main queue; answers name -> token (a NotificationToken),
    // to be passed to NotificationCenter::removeObserver. Each observation holds `observer`
    // (may be null) until it is removed.
    static Dictionary addMainThreadObserver(const std::shared_ptr<const void>& observer,
                                            const NotificationHandlers& dictionarySelector,
                                            const NotificationObject& object = {});

    // With names: removes the observer for each of them and the object. With no names:
    // removes every registration of the observer.
    static void removeObserverArrayName(const void* observer,
                                        const std::vector<std::string>& arrayName,
                                        const NotificationObject& object = {});
    static void removeObserver(const void* observer, const std::string& name,
                               const NotificationObject& object);
    static void removeObserver(const void* observer);

    static void postNotification(const std::string& name);
    static void postNotification(const std::string& name, const NotificationObject& object);
    static void postNotification(const std::string& name, const NotificationObject& object,
                                 const Dictionary& userInfo);
    static void postNotification(const std::string& name, const Dictionary& userInfo);
    // Posts with the user info {name: param}: the parameter is found under the
    // notification's own name.
    static void postNotificationParam(const std::string& name, Value param);
    static void postNotificationObjectParam(const std::string& name,
                                            const NotificationObject& object, Value param);
};

// The main-thread observations an object registers for itself, kept with it so that it can
// end them all at once. An object that derives from this ends its kept observations when it
// goes. Its handlers run on the main thread: end them there (removeObserver, or the object
// going away), so that none runs after.
class NSObjectNotification {
public:
    NSObjectNotification() = default;
    virtual ~NSObjectNotification();
    NSObjectNotification(const NSObjectNotification&) = delete;
    NSObjectNotification& operator=(const NSObjectNotification&) = delete;

    // Registers each handler for its name and the object (nil: any) on the main queue
    // (NotificationCenterExtend::addMainThreadObserver) and keeps the registrations.
    void addMainThreadObserverWithDictionarySelector(const NotificationHandlers& dictionarySelector,
                                                     const NotificationObject& object = {});
    // Ends every kept registration, and every registration made with this object (its most
    // derived address) as the observer.
    void removeObserver();

private:
    std::vector<std::shared_ptr<NotificationToken>> m_mainThreadObserver;
};

struct DeviceScreenSize {
    double width = 0;
    double height = 0;
};

// Device facts. This machine is not a phone, so the screen and the system version are fixed
// stand-ins: a 320 x 568 point screen (the host may report its own with setMainScreenSize)
// and system version "8.4". Memory figures are this machine's.
class DeviceInfo {
public:
    static DeviceScreenSize screenSize();
    static void setMainScreenSize(double width, double height);

    static bool is35InchScreen();  // height at most 480
    static bool is40InchScreen();  // height exactly 568
    static bool is47InchScreen();  // height exactly 667
    static bool is55InchScreen();  // height exactly 736

    static std::string systemVersion();
    static bool isIOS8();  // the integer value of the version text is 8
    static bool isIOS7();
    static bool isIOS6();
    static bool isIOS8OrNewer();  // its floating value is at least 8
    static bool isIOS7OrNewer();
    static bool isIOS6OrNewer();

    // Free memory in whole MiB; 2147483647 when it cannot be read.
    static uint32_t currentAvailableMemory();
    // Tests script the free-memory figure: each read of currentAvailableMemory asks the
    // provider (from any thread) instead of the machine; an empty one restores the machine's.
    static void setAvailableMemoryProviderForTesting(std::function<uint32_t()> provider);
    // The process's resident memory in whole MiB; 2147483647 when it cannot be read.
    static uint32_t currentUsedMemory();
};

class NSDataExtend {
public:
    // One byte per hexadecimal text, in order: the low 8 bits of the text's value read as
    // NSStringExtend::hexToUInt reads it ("ff", "0x1F", " 7"; 0 for a text without digits).
    static Data hexStringToNSData(const std::vector<std::string>& hexStrings);
};

// Locking for the length of a block; the lock is given up also when the block throws.
class NSLockExtend {
public:
    static void lock(Lock& lock, const std::function<void()>& block);
    // Waits for the lock at most until the date (Clock's wall time), then runs the block and
    // unlocks. False, without running the block, when the date passed first.
    static bool lockBeforeDate(Lock& lock, Date date, const std::function<void()>& block);
};

class NSConditionExtend {
public:
    static void lock(Condition& condition, const std::function<void()>& block);
};
