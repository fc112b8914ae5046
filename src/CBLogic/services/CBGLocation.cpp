#include "CBGLocation.h"

#include <cmath>
#include <optional>
#include <vector>

#include "CDataOperationManager.h"
#include "CDispatchHelpers.h"
#include "CGISMessageManager.h"
#include "CMessageInstanceObj.h"
#include "CSQLiteHelper.h"
#include "CUserCfg.h"
#include "Calendar.h"
#include "Clock.h"
#include "ConsoleLog.h"
#include "FileManager.h"
#include "PropertyList.h"
#include "RunLoop.h"
#include "Value.h"

namespace {

std::mutex& serviceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<CBGLocation>& sharedService() {
    static std::shared_ptr<CBGLocation> service;
    return service;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t begin = 0;
    while (true) {
        const size_t at = text.find(separator, begin);
        fields.push_back(text.substr(begin, at - begin));
        if (at == std::string::npos) return fields;
        begin = at + 1;
    }
}

// The integer value of a text: blanks, an optional sign and digits; 0 without digits, what
// follows is ignored, and values beyond 32 bits saturate.
int32_t integerValue(const std::string& text) {
    return Value(text).intValue();
}

// hour:minute: the integer values of the first two parts of the field split at ":"; nothing
// when the field has fewer than two parts.
std::optional<std::pair<int, int>> clockTime(const std::string& field) {
    const auto parts = split(field, ':');
    if (parts.size() < 2) return std::nullopt;
    return std::pair{integerValue(parts[0]), integerValue(parts[1])};
}

// The minute of the day that hour:minute names, wide enough for any two 32-bit values.
int64_t windowMinute(int hour, int minute) {
    return static_cast<int64_t>(hour) * 60 + minute;
}

int minuteOfDay(double wallDate) {
    const DateComponents now = Calendar::components(Date{wallDate});
    return now.hour * 60 + now.minute;
}

}  // namespace

// --- The process-wide service -------------------------------------------------------------------

void CBGLocation::InitGBLocation() {
    std::lock_guard lock(serviceMutex());
    if (!sharedService()) sharedService() = std::make_shared<CBGLocation>();
}

std::shared_ptr<CBGLocation> CBGLocation::GetBGLocation() {
    std::lock_guard lock(serviceMutex());
    return sharedService();
}

void CBGLocation::StartSharedBGLocation() {
    if (auto service = GetBGLocation()) service->StartBGLocation();
}

void CBGLocation::StopSharedBGLocation() {
    if (auto service = GetBGLocation()) service->StopBGLocation();
}

void CBGLocation::ReleaseBGLoction() {
    std::shared_ptr<CBGLocation> released;
    {
        std::lock_guard lock(serviceMutex());
        released = std::move(sharedService());
    }
    if (released) released->StopBGLocation();
}

void CBGLocation::reciveMessage(const std::shared_ptr<CMessageInstanceObj>& message) {
    if (!message) return;
    const std::string config = message->szContent().value_or("");
    dispatchMainThread(false, [config] {
        CUserCfg::saveValue(Value(config), kConfigKey);
        auto service = GetBGLocation();
        if (!service) return;
        service->operationManager()->requestQueueAsyncComplete([service, config] {
            service->SuspendSendUserGISBatch();
            service->updateConfig(config);
            service->ResumeSendUserGISBatch();
        });
    });
}

// --- Life cycle ---------------------------------------------------------------------------------

CBGLocation::CBGLocation() : m_sqlhelper(std::make_shared<CSQLiteHelper>()) {
    const std::string path = CUserCfg::path();
    if (path.empty()) return;
    if (auto cfg = PropertyList::readDictionary(path)) {
        if (const Value* config = cfg->find(kConfigKey); config && config->string())
            updateConfig(*config->string());
    }
}

CBGLocation::~CBGLocation() {
    if (m_timer) m_timer->invalidate();
}

void CBGLocation::updateConfig(const std::string& config) {
    const auto fields = split(config, ';');
    const int32_t interval = fields.size() < 3 ? 0 : integerValue(fields[0]);
    if (interval == 0) {
        {
            std::lock_guard lock(m_mutex);
            _timeInterval = 0;
        }
        StopBGLocation();
        return;
    }
    const double now = Clock::now();
    std::lock_guard lock(m_mutex);
    _timeInterval = interval < kMinimumInterval ? kMinimumInterval : static_cast<double>(interval);
    if (const auto start = clockTime(fields[1])) std::tie(_startHour, _startMinute) = *start;
    if (const auto end = clockTime(fields[2])) std::tie(_endHour, _endMinute) = *end;
    const int64_t start = windowMinute(_startHour, _startMinute);
    const int64_t end = windowMinute(_endHour, _endMinute);
    Date day = Calendar::startOfDay(Date{now});
    // In the morning part of a window that runs past midnight, the window began yesterday.
    if (start > end && minuteOfDay(now) < end) day = Calendar::addDays(day, -1);
    const DateComponents c = Calendar::components(day);
    const auto begin =
        Calendar::dateFromComponents(c.year, c.month, c.day, _startHour, _startMinute, 0);
    _nextTime = begin ? begin->seconds : now;
}

void CBGLocation::StartBGLocation() {
    if (!CLLocationManager::locationServicesEnabled()) return;
    {
        std::lock_guard lock(m_mutex);
        openDatabaseLocked();
    }
    SendUserGISBatchOnTimer();
}

void CBGLocation::openDatabaseLocked() {
    if (!m_sqlhelper) m_sqlhelper = std::make_shared<CSQLiteHelper>();
    if (m_sqlhelper->m_sqlhandle()) return;
    auto context = CContext::GetContext();
    if (!context) return;
    const std::string userpath = context->m_szUserpath();
    if (userpath.empty()) return;
    m_sqlhelper->openTable(userpath + "/" + kDatabaseName, kSQLiteOpenShared);
}

void CBGLocation::SendUserGISBatchOnTimer() {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_mutex);
        if (m_timer || _timeInterval == 0) return;
        openDatabaseLocked();
        std::weak_ptr<CBGLocation> weak = weak_from_this();
        timer = Timer::create(_timeInterval, true, [weak](Timer&) {
            if (auto self = weak.lock()) self->getUserLocation();
        });
        m_timer = timer;
    }
    ConsoleLog::write("-----Start Bg Location-----");
    RunLoop::main().addTimer(timer, RunLoopMode::Default);
    timer->fire();
}

void CBGLocation::SuspendSendUserGISBatch() {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_mutex);
        timer = std::move(m_timer);
    }
    if (timer) timer->invalidate();
}

void CBGLocation::ResumeSendUserGISBatch() {
    if (CLLocationManager::locationServicesEnabled())
        SendUserGISBatchOnTimer();
    else
        StopBGLocation();
}

void CBGLocation::StopBGLocation() {
    std::shared_ptr<Timer> timer;
    std::shared_ptr<CSQLiteHelper> database;
    {
        std::lock_guard lock(m_mutex);
        timer = std::move(m_timer);
        // A step that still uses the connection holds it; it closes with the last holder.
        database = std::move(m_sqlhelper);
    }
    if (timer) timer->invalidate();
    database.reset();
    auto self = weak_from_this();
    if (!self.expired()) CPositioningHelper::cancelGetCoordWithReceiver(self);
}

// --- Sampling -----------------------------------------------------------------------------------

bool CBGLocation::isNeedGetUserLocation() const {
    const double now = Clock::now();
    std::lock_guard lock(m_mutex);
    if (_timeInterval == 0) return false;
    const int64_t minute = minuteOfDay(now);
    const int64_t start = windowMinute(_startHour, _startMinute);
    const int64_t end = windowMinute(_endHour, _endMinute);
    const bool inWindow = start < end ? (start < minute && minute < end)
                                      : (start > end && (minute > start || minute < end));
    return inWindow && now > _nextTime;
}

void CBGLocation::updateNextTime() {
    const double now = Clock::now();
    std::lock_guard lock(m_mutex);
    if (_timeInterval <= 0 || !(now > _nextTime)) return;
    _nextTime += std::ceil((now - _nextTime) / _timeInterval) * _timeInterval;
}

void CBGLocation::getUserLocation() {
    if (!isNeedGetUserLocation()) return;
    ConsoleLog::write("-- start get coord");
    auto self = shared_from_this();
    operationManager()->requestQueueAsyncComplete([self] { self->sampleStep(); });
}

void CBGLocation::sampleStep() {
    updateNextTime();
    std::weak_ptr<CBGLocation> weak = weak_from_this();
    CPositioningHelper::getCoordWithReceiver(
        weak_from_this(),
        [weak](bool success, const CLLocationCoordinate2D& coord, const NSErrorPtr&) {
            auto self = weak.lock();
            if (!self) return;
            if (!success) {
                ConsoleLog::write("-- get coord fail");
                return;
            }
            ConsoleLog::format("-- coord : %f-%f", coord.latitude, coord.longitude);
            self->operationManager()->requestQueueAsyncComplete(
                [self, coord] { self->storeStep(coord); });
        });
}

void CBGLocation::storeStep(const CLLocationCoordinate2D& coord) {
    auto owner = database();
    if (!owner) return;
    auto context = CContext::GetContext();
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    CSQLiteHelper db(owner->m_sqlhandle());
    int result = db.prepareExecSQL(
        "insert into location(latitude,longitude,timestamp,enterprisenumber) values(?,?,?,?)");
    if (result == 0) {
        db.putFieldInt(CGISMessageManager::microDegrees(coord.latitude), 1);
        db.putFieldInt(CGISMessageManager::microDegrees(coord.longitude), 2);
        db.putFieldNSDate(Date{Clock::now()}, 3);
        db.putFieldInt(enterprise, 4);
        result = db.execSQL();
    }
    ConsoleLog::format("-- insert coord result : %d", result);
    SendUserGISBatch();
}

void CBGLocation::SendUserGISBatch() {
    auto owner = database();
    auto context = CContext::GetContext();
    if (!owner || !context) return;
    const CContextFields fields = context->snapshot();
    CSQLiteHelper db(owner->m_sqlhandle());
    ObjectArray<CGISDataObj> samples;
    db.selectTable("select * from location where enterprisenumber=" +
                       std::to_string(fields.m_nEnterprisenumber),
                   [&](bool&) {
                       auto sample = std::make_shared<CGISDataObj>();
                       sample->setNLatitude(db.getFieldInt(1));
                       sample->setNLongitude(db.getFieldInt(2));
                       sample->setRecordtime(db.getFieldNSDate(3));
                       sample->setNEnterprisenumber(db.getFieldInt(4));
                       sample->setNUsernumber(fields.m_nUsernumber);
                       sample->setNSource(CGISMessageManager::kSourceLocation);
                       samples.push_back(std::move(sample));
                   });
    ConsoleLog::format("-- prepare send %d coord", static_cast<int>(samples.size()));
    if (samples.empty()) return;

    int32_t flag = 0;
    CGWService::ErrorPtr error;
    const int32_t result =
        std::make_shared<CGISMessageManager>()->SendUserGISBetachWith(samples, &flag, &error);
    if (result != GatewayResultCode::kSuccess || flag != 1) {
        ConsoleLog::write("-- send fail");
        return;
    }
    ConsoleLog::write("-- send success");
    const int deleted = db.exec2([&] {
        return db.immediateExecSQL("delete from location where enterprisenumber=" +
                                   std::to_string(fields.m_nEnterprisenumber));
    });
    ConsoleLog::format("-- del coord result : %d", deleted);
}

// --- Accessors ----------------------------------------------------------------------------------

std::shared_ptr<CSQLiteHelper> CBGLocation::database() const {
    std::lock_guard lock(m_mutex);
    if (!m_sqlhelper || !m_sqlhelper->m_sqlhandle()) return nullptr;
    return m_sqlhelper;
}

int CBGLocation::startHour() const {
    std::lock_guard lock(m_mutex);
    return _startHour;
}
int CBGLocation::startMinute() const {
    std::lock_guard lock(m_mutex);
    return _startMinute;
}
int CBGLocation::endHour() const {
    std::lock_guard lock(m_mutex);
    return _endHour;
}
int CBGLocation::endMinute() const {
    std::lock_guard lock(m_mutex);
    return _endMinute;
}
double CBGLocation::nextTime() const {
    std::lock_guard lock(m_mutex);
    return _nextTime;
}
void CBGLocation::setNextTime(double wallDate) {
    std::lock_guard lock(m_mutex);
    _nextTime = wallDate;
}
double CBGLocation::timeInterval() const {
    std::lock_guard lock(m_mutex);
    return _timeInterval;
}
std::shared_ptr<CDataOperationManager> CBGLocation::operationManager() {
    std::lock_guard lock(m_mutex);
    if (!_operationManager) _operationManager = std::make_shared<CDataOperationManager>();
    return _operationManager;
}
bool CBGLocation::isTimerRunning() const {
    std::lock_guard lock(m_mutex);
    return m_timer != nullptr;
}
bool CBGLocation::isDatabaseOpen() const {
    std::lock_guard lock(m_mutex);
    return m_sqlhelper && m_sqlhelper->m_sqlhandle();
}
