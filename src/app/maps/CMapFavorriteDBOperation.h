#pragma once
// The user's map favourites of one enterprise, kept in the "location.db" of the enterprise's
// folder (a copy of the bundle's template, which holds both tables). Every operation opens
// the file, runs its statement and closes it again.
//
// The asynchronous forms run their work on one serial queue per file, so that two writes to
// one file never meet (the connection also waits for a lock instead of failing), and answer
// on the queue that was current when they were called, never inline.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FavoriteAnnotationObj.h"
#include "FavoriteRouteInfoObj.h"

using FavoriteAnnotationList = std::vector<std::shared_ptr<FavoriteAnnotationObj>>;
using FavoriteRouteList = std::vector<std::shared_ptr<FavoriteRouteInfoObj>>;

class CMapFavorriteDBOperation {
public:
    CMapFavorriteDBOperation() = delete;

    // "<user path>/ent/<enterprise number>/location.db".
    static std::string GetMapFavorriteDB(int32_t enterpriseNumber);

    static bool insertAnnotation(int32_t enterpriseNumber, const FavoriteAnnotationObj& obj);
    // Changes the title and the address of the row with the object's id, in a transaction.
    static bool editAnnotation(int32_t enterpriseNumber, const FavoriteAnnotationObj& obj);
    // YES with the rows in table order, or with nothing when the table is empty; NO when
    // the file cannot be opened or the statement fails. Rows whose position is not a number
    // are left out (and logged).
    static bool getFavoriteAnnotations(
        int32_t enterpriseNumber, std::shared_ptr<FavoriteAnnotationList>& favoriteAnnotations);
    // YES also when no row has the id.
    static bool deleteFavoriteAnnotation(int32_t enterpriseNumber,
                                         const std::string& favoriteAnnotationID);

    static bool insertRoute(int32_t enterpriseNumber, const FavoriteRouteInfoObj& obj);
    static bool getFavoriteRoutes(int32_t enterpriseNumber,
                                  std::shared_ptr<FavoriteRouteList>& favoriteroutes);
    static bool deleteFavoriteRoute(int32_t enterpriseNumber, const std::string& favoriteRouteID);
    static bool hasFavoriteRoute(int32_t enterpriseNumber, const std::string& favoriteRouteName,
                                 int32_t routeType);

    // ---- Asynchronous forms ----
    static void insertAnnotationObj(std::shared_ptr<FavoriteAnnotationObj> obj,
                                    int32_t enterpriseNumber,
                                    std::function<void(bool inserted)> asyncComplete);
    static void editAnnotationObj(std::shared_ptr<FavoriteAnnotationObj> obj,
                                  int32_t enterpriseNumber,
                                  std::function<void(bool updated)> asyncComplete);
    static void deleteAnnotationObj(std::shared_ptr<FavoriteAnnotationObj> obj,
                                    int32_t enterpriseNumber,
                                    std::function<void(bool deleted)> asyncComplete);
    static void getAnnotationObjsFor(
        int32_t enterpriseNumber,
        std::function<void(bool success, std::shared_ptr<FavoriteAnnotationList>)> asyncComplete);
};
