/*
 * Stores the user's favourite map annotations and routes in one SQLite file per enterprise and
 * reads them back through CSQLiteHelper. Each synchronous method builds its own helper, opens the
 * file through mapFavoriteOpen, prepares one insert, update, delete or select statement, runs it,
 * and returns whether the helper's result code shows that the statement completed. The
 * asynchronous forms wrap the synchronous ones in mapFavoriteRun. It queues the work on a serial
 * queue chosen by the file's path and posts the answer back to the queue of the caller. The only
 * state shared between calls is the static path-to-queue map.
 */
#include "CMapFavorriteDBOperation.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "CContext.h"
#include "CSQLiteHelper.h"
#include "CWriteLog.h"
#include "Dispatch.h"
#include "Lock.h"

namespace {

// How long a connection waits for another one's lock before a statement fails.
constexpr int kMapFavoriteBusyTimeoutMs = 5000;

bool mapFavoriteOpen(CSQLiteHelper& db, const std::string& path, int flags) {
    if (db.openTable(path, flags) != kSQLiteOK) return false;
    db.immediateExecSQL("PRAGMA busy_timeout=" + std::to_string(kMapFavoriteBusyTimeoutMs));
    return true;
}

// A column read as a number only when its whole text is one; NULL and other text are not.
bool mapFavoriteNumber(const std::string& text, double& out) {
    // strtod skips leading whitespace but stops at the first character it cannot use. For example,
    // "12.5" leaves end four characters in, at the string's end, and passes, while "12.5x" stops
    // before the x and fails. "inf" and "nan" parse to the end but are rejected by isfinite.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// One serial queue per file: the asynchronous operations of one file run one at a time.
std::shared_ptr<DispatchQueue> mapFavoriteQueueFor(const std::string& path) {
    // Function-local statics are built once, even with several threads. The lock guards the map
    // because callers may come from any thread. Entries are never removed, so each distinct path
    // keeps its queue for the life of the program.
    static Lock lock;
    static std::map<std::string, std::shared_ptr<DispatchQueue>> queues;
    LockGuard<Lock> guard(lock);
    // operator[] inserts an empty pointer for a path seen for the first time, which the next line
    // replaces with a new serial queue.
    auto& queue = queues[path];
    if (!queue) queue = DispatchQueue::createSerial("map favourites " + path);
    return queue;
}

// Runs work on the file's queue and hands its answer to the caller's queue.
template <class Result>
void mapFavoriteRun(int32_t enterpriseNumber, std::function<Result()> work,
                    std::function<void(Result)> complete) {
    // The answer goes to the queue that was running the call. When the call is not made on a
    // dispatch queue, the main queue is used instead.
    DispatchQueue* current = DispatchQueue::current();
    std::shared_ptr<DispatchQueue> caller =
        current ? current->shared_from_this() : DispatchQueue::main();
    // The path, and with it the queue, is worked out when the call is made, so a later change of
    // the context's user path does not move work that is already queued.
    auto queue = mapFavoriteQueueFor(CMapFavorriteDBOperation::GetMapFavorriteDB(enterpriseNumber));
    queue->async([work = std::move(work), complete = std::move(complete), caller]() mutable {
        Result result = work();
        // With no callback, the work still runs, but nothing is posted back.
        if (!complete) return;
        // The answer is posted with async, so the callback always runs later on the caller's
        // queue, even when the work was quick.
        caller->async([complete = std::move(complete), result = std::move(result)]() mutable {
            complete(std::move(result));
        });
    });
}

}  // namespace

// Without a context the user path is empty. For example, enterprise 7 then gives
// "/ent/7/location.db".
std::string CMapFavorriteDBOperation::GetMapFavorriteDB(int32_t enterpriseNumber) {
    auto context = CContext::GetContext();
    std::string userPath = context ? context->m_szUserpath() : std::string();
    return userPath + "/ent/" + std::to_string(enterpriseNumber) + "/location.db";
}

bool CMapFavorriteDBOperation::insertAnnotation(int32_t enterpriseNumber,
                                                const FavoriteAnnotationObj& obj) {
    CSQLiteHelper db;
    if (!mapFavoriteOpen(db, GetMapFavorriteDB(enterpriseNumber), kSQLiteOpenReadWrite))
        return false;
    // The id is written as a GUID string, and the position as two doubles. The reads and deletes
    // below compare against that same string form.
    SQLKvList kv = {
        CSQLKv("annotationid", Value(CGUID::GUIDStringWithGUIDBytes(obj.m_annotatonid())),
               kSQLKvText),
        CSQLKv("streetnumber", Value(obj.m_streetNumber()), kSQLKvText),
        CSQLKv("streetname", Value(obj.m_streetName()), kSQLKvText),
        CSQLKv("district", Value(obj.m_district()), kSQLKvText),
        CSQLKv("city", Value(obj.m_city()), kSQLKvText),
        CSQLKv("province", Value(obj.m_province()), kSQLKvText),
        CSQLKv("straddress", Value(obj.m_strAddress()), kSQLKvText),
        CSQLKv("latitude", Value(obj.m_latitude()), kSQLKvDouble),
        CSQLKv("longitude", Value(obj.m_longitude()), kSQLKvDouble),
        CSQLKv("title", Value(obj.m_title()), kSQLKvText),
    };
    // A failed prepare is finalized here. On that path execSQL is never reached.
    if (db.prepareInsert("annotationfavorite", kv) != kSQLiteOK) {
        db.finalizeStatement();
        return false;
    }
    return db.execSQL() == kSQLiteDone;
}

bool CMapFavorriteDBOperation::editAnnotation(int32_t enterpriseNumber,
                                              const FavoriteAnnotationObj& obj) {
    CSQLiteHelper db;
    if (!mapFavoriteOpen(db, GetMapFavorriteDB(enterpriseNumber), kSQLiteOpenReadWrite))
        return false;
    // exec2 runs the lambda inside a transaction, and the lambda's code decides the outcome. As
    // with the delete, an id that matches no row still completes and counts as success.
    int code = db.exec2([&]() -> int {
        SQLKvList values = {CSQLKv("title", Value(obj.m_title()), kSQLKvText),
                            CSQLKv("straddress", Value(obj.m_strAddress()), kSQLKvText)};
        SQLKvList condition = {CSQLKv("annotationid",
                                      Value(CGUID::GUIDStringWithGUIDBytes(obj.m_annotatonid())),
                                      kSQLKvText)};
        if (db.prepareUpdate("annotationfavorite", values, condition) != kSQLiteOK) {
            db.finalizeStatement();
            return kSQLiteError;
        }
        return db.execSQL();
    });
    return code == kSQLiteDone;
}

bool CMapFavorriteDBOperation::getFavoriteAnnotations(
    int32_t enterpriseNumber, std::shared_ptr<FavoriteAnnotationList>& favoriteAnnotations) {
    // The output is cleared first, so every failing path leaves it null.
    favoriteAnnotations.reset();
    CSQLiteHelper db;
    if (!mapFavoriteOpen(db, GetMapFavorriteDB(enterpriseNumber), kSQLiteOpenReadOnly))
        return false;
    auto list = std::make_shared<FavoriteAnnotationList>();
    // "select *" reads by position. Column 1 is the id, columns 2 to 7 are the address parts, 8
    // and 9 are latitude and longitude, and 10 is the title. The table's column order must stay in
    // this layout, and column 0 is not read.
    bool ok = db.selectTable("select * from annotationfavorite", [&](bool&) {
        // The numbers are taken as stored; their text (SQLite writes fifteen digits) only
        // tells whether a number is there at all.
        double latitude = db.getFieldDouble(8), longitude = db.getFieldDouble(9);
        // checked only receives the parse result. The stored value comes from getFieldDouble
        // above. For example, a row whose latitude is NULL reads as empty text, fails the check,
        // and is skipped with its id in the log.
        double checked = 0;
        if (!mapFavoriteNumber(db.getFieldNSString(8), checked) ||
            !mapFavoriteNumber(db.getFieldNSString(9), checked)) {
            CWriteLog::sharedWriteLog("map favourite " + db.getFieldNSString(1) +
                                      " skipped: its position is not a number");
            // Returning from the row callback drops only this row. The select goes on with the
            // next one.
            return;
        }
        auto obj = std::make_shared<FavoriteAnnotationObj>();
        obj->setM_annotatonid(CGUID::GUIDBytesWithGUIDString(db.getFieldNSString(1)));
        obj->setM_streetNumber(db.getFieldNSString(2));
        obj->setM_streetName(db.getFieldNSString(3));
        obj->setM_district(db.getFieldNSString(4));
        obj->setM_city(db.getFieldNSString(5));
        obj->setM_province(db.getFieldNSString(6));
        obj->setM_strAddress(db.getFieldNSString(7));
        obj->setM_latitude(latitude);
        obj->setM_longitude(longitude);
        obj->setM_title(db.getFieldNSString(10));
        list->push_back(std::move(obj));
    });
    // A failed select returns NO and discards any rows already collected.
    if (!ok) return false;
    // An empty table still returns YES but leaves the output null, so callers must check for null
    // and not for an empty list.
    if (!list->empty()) favoriteAnnotations = std::move(list);
    return true;
}

bool CMapFavorriteDBOperation::deleteFavoriteAnnotation(int32_t enterpriseNumber,
                                                        const std::string& favoriteAnnotationID) {
    CSQLiteHelper db;
    if (!mapFavoriteOpen(db, GetMapFavorriteDB(enterpriseNumber), kSQLiteOpenReadWrite))
        return false;
    // The id is matched as text. It must therefore be in the exact string form
    // GUIDStringWithGUIDBytes produces, and a different spelling matches no row yet still returns
    // YES.
    if (db.prepareDelete("annotationfavorite", {CSQLKv("annotationid", Value(favoriteAnnotationID),
                                                       kSQLKvText)}) != kSQLiteOK) {
        db.finalizeStatement();
        return false;
    }
    return db.execSQL() == kSQLiteDone;
}

bool CMapFavorriteDBOperation::insertRoute(int32_t enterpriseNumber,
                                           const FavoriteRouteInfoObj& obj) {
    CSQLiteHelper db;
    if (!mapFavoriteOpen(db, GetMapFavorriteDB(enterpriseNumber), kSQLiteOpenReadWrite))
        return false;
    SQLKvList kv = {
        CSQLKv("routeid", Value(CGUID::GUIDStringWithGUIDBytes(obj.m_routeid())), kSQLKvText),
        CSQLKv("title", Value(obj.m_title()), kSQLKvText),
        CSQLKv("type", Value(obj.m_type()), kSQLKvInt),
    };
    if (db.prepareInsert("routefavorite", kv) != kSQLiteOK) {
        db.finalizeStatement();
        return false;
    }
    return db.execSQL() == kSQLiteDone;
}

bool CMapFavorriteDBOperation::getFavoriteRoutes(
    int32_t enterpriseNumber, std::shared_ptr<FavoriteRouteList>& favoriteroutes) {
    favoriteroutes.reset();
    CSQLiteHelper db;
    if (!mapFavoriteOpen(db, GetMapFavorriteDB(enterpriseNumber), kSQLiteOpenReadOnly))
        return false;
    auto list = std::make_shared<FavoriteRouteList>();
    // The columns are named here, so indices 0 to 2 follow the select list and not the table
    // layout. Unlike annotations, no row is checked or skipped.
    bool ok = db.selectTable("select routeid,title,type from routefavorite", [&](bool&) {
        auto obj = std::make_shared<FavoriteRouteInfoObj>();
        obj->setM_routeid(CGUID::GUIDBytesWithGUIDString(db.getFieldNSString(0)));
        obj->setM_title(db.getFieldNSString(1));
        obj->setM_type(db.getFieldInt(2));
        list->push_back(std::move(obj));
    });
    if (!ok) return false;
    if (!list->empty()) favoriteroutes = std::move(list);
    return true;
}

bool CMapFavorriteDBOperation::deleteFavoriteRoute(int32_t enterpriseNumber,
                                                   const std::string& favoriteRouteID) {
    CSQLiteHelper db;
    if (!mapFavoriteOpen(db, GetMapFavorriteDB(enterpriseNumber), kSQLiteOpenReadWrite))
        return false;
    if (db.prepareDelete("routefavorite",
                         {CSQLKv("routeid", Value(favoriteRouteID), kSQLKvText)}) != kSQLiteOK) {
        db.finalizeStatement();
        return false;
    }
    return db.execSQL() == kSQLiteDone;
}

bool CMapFavorriteDBOperation::hasFavoriteRoute(int32_t enterpriseNumber,
                                                const std::string& favoriteRouteName,
                                                int32_t routeType) {
    CSQLiteHelper db;
    if (!mapFavoriteOpen(db, GetMapFavorriteDB(enterpriseNumber), kSQLiteOpenReadOnly))
        return false;
    SQLKvList condition = {CSQLKv("title", Value(favoriteRouteName), kSQLKvText),
                           CSQLKv("type", Value(routeType), kSQLKvInt)};
    // putField binds the condition in list order, title first and then type, which matches the
    // order of the two placeholders.
    if (db.prepareSelect({"routefavorite"}, {"*"}, "title=? and type=?") != kSQLiteOK) {
        db.finalizeStatement();
        return false;
    }
    db.putField(condition);
    // One step is enough: any first row means a match. A file that cannot be opened and a failed
    // prepare also return false, so they read the same as "not found".
    bool found = db.execStatement() == kSQLiteRow;
    db.finalizeStatement();
    return found;
}

void CMapFavorriteDBOperation::insertAnnotationObj(std::shared_ptr<FavoriteAnnotationObj> obj,
                                                   int32_t enterpriseNumber,
                                                   std::function<void(bool)> asyncComplete) {
    // A null object makes the work return false without opening the file. The answer still goes
    // through the queue and arrives asynchronously.
    mapFavoriteRun<bool>(
        enterpriseNumber,
        [obj, enterpriseNumber]() { return obj && insertAnnotation(enterpriseNumber, *obj); },
        std::move(asyncComplete));
}

void CMapFavorriteDBOperation::editAnnotationObj(std::shared_ptr<FavoriteAnnotationObj> obj,
                                                 int32_t enterpriseNumber,
                                                 std::function<void(bool)> asyncComplete) {
    mapFavoriteRun<bool>(
        enterpriseNumber,
        [obj, enterpriseNumber]() { return obj && editAnnotation(enterpriseNumber, *obj); },
        std::move(asyncComplete));
}

void CMapFavorriteDBOperation::deleteAnnotationObj(std::shared_ptr<FavoriteAnnotationObj> obj,
                                                   int32_t enterpriseNumber,
                                                   std::function<void(bool)> asyncComplete) {
    mapFavoriteRun<bool>(
        enterpriseNumber,
        [obj, enterpriseNumber]() {
            // The delete matches on the GUID string, so the object's id bytes are turned into the
            // same form insertAnnotation wrote.
            return obj && deleteFavoriteAnnotation(enterpriseNumber, CGUID::GUIDStringWithGUIDBytes(
                                                                         obj->m_annotatonid()));
        },
        std::move(asyncComplete));
}

void CMapFavorriteDBOperation::getAnnotationObjsFor(
    int32_t enterpriseNumber,
    std::function<void(bool, std::shared_ptr<FavoriteAnnotationList>)> asyncComplete) {
    using Answer = std::pair<bool, std::shared_ptr<FavoriteAnnotationList>>;
    // The two-argument callback is adapted to the single Answer that mapFavoriteRun passes. It is
    // left empty when none was given, so nothing is posted back.
    std::function<void(Answer)> complete;
    if (asyncComplete)
        complete = [asyncComplete = std::move(asyncComplete)](Answer answer) {
            asyncComplete(answer.first, std::move(answer.second));
        };
    mapFavoriteRun<Answer>(
        enterpriseNumber,
        [enterpriseNumber]() {
            Answer answer;
            // On failure getFavoriteAnnotations has already cleared the list, so the callback
            // receives false with a null list.
            answer.first = getFavoriteAnnotations(enterpriseNumber, answer.second);
            return answer;
        },
        std::move(complete));
}
