#pragma once
// The keys of a list row dictionary (CListRTAtt builds the rows; the list control, its cells,
// its embedded view, the list templates, the menu steps and the map screens read them).

namespace listrowkey {

// The source values of the row: item code -> value text (a dictionary).
inline constexpr const char* kParameters = "APARA";
// Longitude and latitude texts (an array of two texts).
inline constexpr const char* kLonLat = "LON-LAT";
// The raw title templates (an array of texts).
inline constexpr const char* kTitleForm = "ROWTITLEFORM";
// The row's titles (an array of texts).
inline constexpr const char* kTitles = "RTI";
// The edit dictionary: kEditValue, kEditFlag and the key column's value under its name.
inline constexpr const char* kEdit = "EDIT";
inline constexpr const char* kEditValue = "EDIT";
// "0" when built, "1" once the row was changed on screen.
inline constexpr const char* kEditFlag = "EDITFLAG";
// The upload-status value; "1" means uploaded.
inline constexpr const char* kUpload = "UPLOAD";
// The highlight: kHighlightYes, kHighlightNo, or kStatisticsRow for a statistics row.
inline constexpr const char* kHighlight = "RHL";
inline constexpr const char* kHighlightYes = "HLIY";
inline constexpr const char* kHighlightNo = "HLIN";
inline constexpr const char* kStatisticsRow = "STA";
// The row image's URL (or colour for tiles) and its local path once downloading.
inline constexpr const char* kImageUrl = "RIU";
inline constexpr const char* kImagePath = "RIP";
// The group value; kDefaultGroup for a list without group column.
inline constexpr const char* kGroupTitle = "LGT";
inline constexpr const char* kDefaultGroup = "default-group";
// Set while the row image failed to download, with kImageErrorValue.
inline constexpr const char* kImageError = "RowImageErr";
inline constexpr const char* kImageErrorValue = "listMessageImageDownloadFail";
// The distance dictionary of a template list and its distance text.
inline constexpr const char* kDistance = "LRTTCD";
inline constexpr const char* kDistanceText = "DD";
// The empty extra text of a statistics row.
inline constexpr const char* kStatisticsText = "LSTR";

}  // namespace listrowkey
