/*
 * Adapts CDataSourceHelper to the CDataSourceStore interface that the session services use.
 * install() registers one instance as the shared store. tableOf wraps a bare CDataSource in a
 * HelperTable, and each HelperTable call goes to a CDataSourceHelper built over that source.
 * Master-table calls go straight to CDataSourceHelper's static functions. Out-pointers are filled
 * only when they are non-null, and the status code is returned either way.
 */
#include "CDataSourceStoreService.h"

#include "CDataSourceHelper.h"

namespace {

class HelperTable : public CDataSourceStore::Table {
public:
    // m_datasource is declared before m_helper, so it is initialised first and copies the pointer
    // before the pointer is moved into the helper.
    HelperTable(int32_t enterprisenumber, std::shared_ptr<CDataSource> datasource)
        : m_datasource(datasource), m_helper(enterprisenumber, std::move(datasource)) {}

    int32_t IsTableExist(std::vector<std::string>* heads, std::string* path) override {
        return m_helper.IsTableExist(heads, path);
    }
    int32_t SelectDataSource(const std::string& path, const std::vector<std::string>& heads,
                             std::shared_ptr<CDataSourceMessageOutputObj>* output) override {
        std::shared_ptr<CDataSourceMessageOutputObj> rows;
        // The second helper argument is passed empty. The rows land in a local and are handed out
        // only if the caller gave a place for them.
        int32_t result = m_helper.SelectDataSource(path, {}, heads, rows);
        if (output) *output = std::move(rows);
        return result;
    }
    int32_t ReplaceWithRows(const std::shared_ptr<CDataSourceMessageOutputObj>& rows) override {
        // The kept data source goes in as the last argument, which is why HelperTable holds its
        // own pointer besides the helper's.
        return m_helper.UpdateDataSourceFromOtherDataSource(rows, 0, nullptr, nullptr,
                                                            m_datasource);
    }
    int32_t ReCreateTable(const std::vector<std::string>& columns) override {
        return m_helper.ReCreateTable(columns);
    }

private:
    std::shared_ptr<CDataSource> m_datasource;
    CDataSourceHelper m_helper;
};

}  // namespace

void CDataSourceStoreService::install() {
    CDataSourceStore::setShared(std::make_shared<CDataSourceStoreService>());
}

std::unique_ptr<CDataSourceStore::Table> CDataSourceStoreService::tableOf(int32_t enterprisenumber,
                                                                          const std::string& table,
                                                                          const std::string& dsid) {
    // Only the table name and the id are set; every other field of the source keeps its default.
    auto datasource = std::make_shared<CDataSource>();
    datasource->setM_szTable(table);
    datasource->setM_szDsid(dsid);
    return std::make_unique<HelperTable>(enterprisenumber, std::move(datasource));
}

std::string CDataSourceStoreService::masterPath(int32_t enterprisenumber) {
    return CDataSourceHelper::dataSourcePath(enterprisenumber, CDataSourceHelper::kClearDSFile);
}

int32_t CDataSourceStoreService::SelectMasterTable(
    const std::string& path, std::shared_ptr<CDataSourceMessageOutputObj>* output) {
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    // The helper's result code is passed through unchanged, whether or not output was given.
    int32_t result = CDataSourceHelper::SelectMasterTable(path, "", rows);
    if (output) *output = std::move(rows);
    return result;
}

int32_t CDataSourceStoreService::ModifyMasterTable(const std::string& path, const std::string& dsid,
                                                   const std::vector<std::string>& values) {
    return CDataSourceHelper::ModifyMasterTable(path, dsid, values);
}
