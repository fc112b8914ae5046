/*
 * Loads the demo enterprise's fixed data from a folder of JSON files into one DemoData. The
 * required files are accounts.json, catalogue.json with each form's definition under forms/,
 * datasources.json, stores.json and products.json. The information, contacts and topic files are
 * read only when they exist. Any unreadable required file or malformed JSON throws runtime_error,
 * so load either returns complete data or throws. Data sources are read before the tables, because
 * each table takes its columns from a source. The lookup methods then search the loaded vectors
 * linearly and return pointers into them, or null.
 */
#include "DemoData.h"

#include <stdexcept>

#include "Digest.h"
#include "FileManager.h"
#include "Json.h"

namespace demo {

namespace {

// The whole file is read as bytes and kept as text. An unreadable file throws.
std::string demoDataText(const std::string& path) {
    auto bytes = FileManager::readFile(path);
    if (!bytes) throw std::runtime_error("cannot read " + path);
    return std::string(bytes->begin(), bytes->end());
}

Value demoDataJson(const std::string& path) {
    std::shared_ptr<NSError> error;
    auto value = parseJSON(demoDataText(path), &error);
    // The top level must be an object. The parser's error text is appended when there is one.
    if (!value || !value->isDictionary())
        throw std::runtime_error(path + " is not a JSON object" +
                                 (error ? ": " + error->localizedDescription() : std::string()));
    return *value;
}

// An absent key gives one shared empty list, so callers can always iterate. A member that is not a
// list throws. The result refers into the object, which must outlive its use.
const Array& demoDataList(const Value& object, const char* key, const std::string& path) {
    static const Array kNone;
    const Value& list = object.dictionary()->get(key);
    if (list.isNil()) return kNone;
    if (!list.isArray()) throw std::runtime_error(path + ": \"" + key + "\" is not a list");
    return *list.array();
}

std::string demoDataString(const Value& object, const char* key) {
    // A value that is not an object, or an absent key, gives an empty text.
    if (!object.isDictionary()) return {};
    const Value& v = object.dictionary()->get(key);
    return v.isNil() ? std::string() : v.stringValue();
}

// The rows of a table file: every object of the list, its members as texts.
Table demoDataTable(const Array& list, const std::vector<std::string>& columns) {
    Table table;
    table.columns = columns;
    for (const Value& item : list) {
        // Items that are not objects are skipped. A row keeps every member, whether or not it is
        // one of the columns.
        if (!item.isDictionary()) continue;
        std::map<std::string, std::string> row;
        for (const auto& [key, value] : *item.dictionary()) row[key] = value.stringValue();
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace

std::string guidText(const _GUID& guid) {
    return CGUID::GUIDLowStringWithGUIDBytes(guid);
}

_GUID guidOfText(const std::string& text) {
    return CGUID::GUIDBytesWithGUIDString(text);
}

_GUID guidOfName(const std::string& name) {
    // The GUID is taken from the MD5 digest of the name, so the same name always gives the same
    // GUID.
    const MD5Digest digest = md5(name);
    return guidFromBytes(digest.data());
}

std::shared_ptr<DemoData> DemoData::load(const std::string& folder) {
    auto data = std::make_shared<DemoData>();
    data->folder = folder;

    const std::string accountsPath = folder + "/accounts.json";
    const Value accounts = demoDataJson(accountsPath);
    data->safeCode = demoDataString(accounts, "safecode");
    const Value& push = accounts.dictionary()->get("push");
    if (push.isDictionary()) {
        data->pushDomain = demoDataString(push, "domain");
        data->pushPassword = demoDataString(push, "password");
        data->pusher = demoDataString(push, "pusher");
        data->pusherPassword = demoDataString(push, "pusherpassword");
    }
    const Value& registration = accounts.dictionary()->get("registration");
    // The registration enterprise is 0 when the registration block is absent.
    data->registrationEnterprise =
        registration.isDictionary() ? registration.dictionary()->get("enterprise").intValue() : 0;
    data->registrationRole = demoDataString(registration, "rolecode");
    for (const Value& item : demoDataList(accounts, "enterprises", accountsPath)) {
        Enterprise e;
        e.number = item.dictionary()->get("number").intValue();
        e.fullname = demoDataString(item, "fullname");
        e.shortname = demoDataString(item, "shortname");
        e.telephone = demoDataString(item, "telephone");
        e.address = demoDataString(item, "address");
        e.postcode = demoDataString(item, "postcode");
        e.gps = demoDataString(item, "gps");
        e.multiUserGateway = item.dictionary()->get("multiusergateway").boolValue();
        // When several enterprises are marked as default, the last one wins.
        if (item.dictionary()->get("default").boolValue()) data->defaultEnterprise = e.number;
        data->enterprises.push_back(std::move(e));
    }
    for (const Value& item : demoDataList(accounts, "users", accountsPath)) {
        Account a;
        a.mobile = demoDataString(item, "mobile");
        a.password = demoDataString(item, "password");
        a.number = item.dictionary()->get("usernumber").intValue();
        a.name = demoDataString(item, "name");
        a.pinyin = demoDataString(item, "pinyin");
        a.role = demoDataString(item, "role");
        a.expired = item.dictionary()->get("expired").boolValue();
        const Value& list = item.dictionary()->get("enterprises");
        // An "enterprises" member that is not a list leaves the account with no enterprises.
        if (list.isArray())
            for (const Value& number : *list.array()) a.enterprises.push_back(number.intValue());
        data->accounts.push_back(std::move(a));
    }

    const std::string cataloguePath = folder + "/catalogue.json";
    const Value catalogue = demoDataJson(cataloguePath);
    for (const Value& item : demoDataList(catalogue, "directories", cataloguePath)) {
        Directory d;
        d.name = demoDataString(item, "name");
        d.code = demoDataString(item, "code");
        for (const Value& f : demoDataList(item, "forms", cataloguePath)) {
            Form form;
            form.id = guidOfText(demoDataString(f, "id"));
            form.name = demoDataString(f, "name");
            form.key = demoDataString(f, "key");
            form.file = demoDataString(f, "file");
            form.hidden = f.dictionary()->get("hidden").boolValue();
            // Without a datasource, the form's data source keeps its default value.
            if (const std::string ds = demoDataString(f, "datasource"); !ds.empty())
                form.dataSource = guidOfText(ds);
            // Each listed form must have its definition file, or loading throws.
            form.definition = demoDataText(folder + "/forms/" + form.file);
            d.forms.push_back(std::move(form));
        }
        data->catalogue.push_back(std::move(d));
    }

    const std::string sourcesPath = folder + "/datasources.json";
    const Value sources = demoDataJson(sourcesPath);
    for (const Value& item : demoDataList(sources, "datasources", sourcesPath)) {
        DataSource s;
        s.idText = demoDataString(item, "id");
        s.id = guidOfText(s.idText);
        s.name = demoDataString(item, "name");
        s.display = demoDataString(item, "display");
        // The display name falls back to the name.
        if (s.display.empty()) s.display = s.name;
        s.table = demoDataString(item, "table");
        s.offline = item.dictionary()->get("offline").boolValue();
        s.localTable = demoDataString(item, "localtable");
        s.published = item.dictionary()->get("published").boolValue();
        for (const Value& field : demoDataList(item, "fields", sourcesPath))
            s.fields.push_back(field.stringValue());
        data->dataSources.push_back(std::move(s));
    }
    // Each table takes the columns of the first data source that reads it.
    auto columnsOf = [&](const std::string& table) {
        // With two sources reading "orders", the first one's fields become the columns. A table
        // that no source reads gets no columns.
        for (const auto& s : data->dataSources)
            if (s.table == table) return s.fields;
        return std::vector<std::string>{};
    };
    const std::string storesPath = folder + "/stores.json";
    data->tables["stores"] = demoDataTable(
        demoDataList(demoDataJson(storesPath), "stores", storesPath), columnsOf("stores"));
    const std::string productsPath = folder + "/products.json";
    data->tables["products"] = demoDataTable(
        demoDataList(demoDataJson(productsPath), "products", productsPath), columnsOf("products"));
    // These tables start with no rows and only their columns, and are filled at run time.
    for (const char* table :
         {"orders", "visits", "competitors", "dailyreports", "comments", "feedback"})
        data->tables[table].columns = columnsOf(table);

    for (auto [member, file] :
         {std::pair{&data->information, "information.json"},
          std::pair{&data->addressBook, "contacts.json"}, std::pair{&data->topic, "topic.json"}}) {
        const std::string path = folder + "/" + file;
        // A file that exists but is malformed still throws. A file that is absent leaves its
        // member unchanged.
        if (FileManager::fileExists(path)) *member = demoDataJson(path);
    }
    if (data->addressBook.isDictionary()) {
        const std::string bookPath = folder + "/contacts.json";
        auto readBook = [&](const Value& from) {
            AddressBook book;
            for (const Value& item : demoDataList(from, "nodes", bookPath))
                book.orgNodes.emplace_back(demoDataString(item, "code"),
                                           demoDataString(item, "name"));
            for (const Value& item : demoDataList(from, "contacts", bookPath)) {
                Contact c;
                c.number = item.dictionary()->get("usernumber").intValue();
                c.name = demoDataString(item, "name");
                c.node = demoDataString(item, "node");
                c.mobile = demoDataString(item, "mobile");
                c.landline = demoDataString(item, "landline");
                c.mail = demoDataString(item, "mail");
                c.position = demoDataString(item, "position");
                book.contacts.push_back(std::move(c));
            }
            return book;
        };
        // The top-level contacts go to the default enterprise. Each entry under "enterprises" gets
        // its own book, which replaces the default's when the numbers are equal.
        data->addressBooks[data->defaultEnterprise] = readBook(data->addressBook);
        for (const Value& item : demoDataList(data->addressBook, "enterprises", bookPath))
            data->addressBooks[item.dictionary()->get("number").intValue()] = readBook(item);
    }
    if (data->information.isDictionary()) {
        // The notices with their details, the comments on them, and the files.
        for (const Value& item : demoDataList(data->information, "notices", "information.json")) {
            std::map<std::string, std::string> row;
            for (const char* key :
                 {"id", "nodecode", "title", "content", "createtime", "usernumber"})
                row[key] = demoDataString(item, key);
            // The notice's summary is stored as "contents". Its comments go to the comments table,
            // linked by the notice id.
            row["contents"] = demoDataString(item, "summary");
            for (const Value& c : demoDataList(item, "comments", "information.json"))
                data->tables["comments"].rows.push_back({
                    {"infocommentid", demoDataString(c, "id")},
                    {"infonotiid", row["id"]},
                    {"content", demoDataString(c, "content")},
                    {"commentname", demoDataString(c, "commenter")},
                    {"submitdate", demoDataString(c, "date")},
                });
            data->tables["notices"].rows.push_back(std::move(row));
        }
        for (const Value& item : demoDataList(data->information, "files", "information.json")) {
            std::map<std::string, std::string> row;
            for (const char* key :
                 {"id", "title", "file", "type", "generated", "createtime", "usernumber"})
                row[key] = demoDataString(item, key);
            data->tables["files"].rows.push_back(std::move(row));
        }
        // The notices and files tables get their columns only when the information file exists.
        data->tables["notices"].columns = columnsOf("notices");
        data->tables["files"].columns = columnsOf("files");
    }
    return data;
}

const Account* DemoData::accountByMobile(const std::string& mobile) const {
    // With duplicate mobiles, the first account wins.
    for (const auto& a : accounts)
        if (a.mobile == mobile) return &a;
    return nullptr;
}

const Account* DemoData::accountByNumber(int32_t number) const {
    for (const auto& a : accounts)
        if (a.number == number) return &a;
    return nullptr;
}

const Enterprise* DemoData::enterprise(int32_t number) const {
    for (const auto& e : enterprises)
        if (e.number == number) return &e;
    return nullptr;
}

const AddressBook& DemoData::addressBookOf(int32_t number) const {
    // An enterprise without its own book gets the default enterprise's book, then a shared empty
    // one.
    static const AddressBook none;
    auto own = addressBooks.find(number);
    if (own != addressBooks.end()) return own->second;
    auto home = addressBooks.find(defaultEnterprise);
    return home != addressBooks.end() ? home->second : none;
}

const Form* DemoData::form(const _GUID& id) const {
    for (const auto& d : catalogue)
        for (const auto& f : d.forms)
            if (f.id == id) return &f;
    return nullptr;
}

const DataSource* DemoData::dataSource(const _GUID& id) const {
    // A source whose id is a name has no GUID: the empty GUID names none.
    if (id == _GUID{}) return nullptr;
    for (const auto& s : dataSources)
        if (s.id == id) return &s;
    return nullptr;
}

const DataSource* DemoData::dataSourceByText(const std::string& text) const {
    // The text is tried as a GUID first, then compared with each source's id text or name.
    if (const DataSource* byId = dataSource(guidOfText(text))) return byId;
    for (const auto& s : dataSources)
        if (s.idText == text || s.name == text) return &s;
    return nullptr;
}

const DataSource* DemoData::dataSourceNamed(const std::string& name) const {
    // Only the name is compared; the ids are not.
    for (const auto& s : dataSources)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace demo
