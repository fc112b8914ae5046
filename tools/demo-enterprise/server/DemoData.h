#pragma once
// The demo enterprise's data as it is at every start, read from the readable files of its data
// folder: the accounts and enterprises ("accounts.json"), the catalogue with its form
// definitions ("catalogue.json" and the XML files of "forms/"), the data sources and their
// tables ("datasources.json", "stores.json", "products.json"), the information notices and
// files ("information.json", files in "files/") and the address book ("contacts.json").

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CGUID.h"
#include "Value.h"

namespace demo {

struct Account {
    std::string mobile;
    std::string password;
    int32_t number = 0;
    std::string name;
    std::string pinyin;
    std::string role;
    // A temporary account past its end date: every login is refused.
    bool expired = false;
    std::vector<int32_t> enterprises;
};

struct Enterprise {
    int32_t number = 0;
    std::string fullname;
    std::string shortname;
    std::string telephone;
    std::string address;
    std::string postcode;
    std::string gps;
    bool multiUserGateway = false;
};

// A directory of the catalogue and its forms, in catalogue order.
struct Form {
    _GUID id{};
    std::string name;
    std::string key;
    std::string file;  // the definition's file name under forms/
    std::string definition;
    // The data source its submissions go to (none for a form that only shows data).
    _GUID dataSource{};
    bool hidden = false;
};
struct Directory {
    std::string name;
    std::string code;
    std::vector<Form> forms;
};

// A data source: its definition and the table it answers from.
struct DataSource {
    _GUID id{};
    // The id as the data file gives it: GUID text, or a name the client sends as the id.
    std::string idText;
    std::string name;
    std::string display;
    // The table it reads ("stores", "products", "orders", "visits", "notices", "files", or a
    // computed one: "statistics:<affair key>").
    std::string table;
    std::vector<std::string> fields;
    // Published as an offline data file that fills this local table.
    bool offline = false;
    std::string localTable;
    // Rows published to everyone: the user the client names in its query does not narrow
    // them (their "usernumber" is the author, not the reader).
    bool published = false;
};

// A person of the address book.
struct Contact {
    int32_t number = 0;
    std::string name;
    std::string node;
    std::string mobile;
    std::string landline;
    std::string mail;
    std::string position;
};

// An enterprise's address book: its organisation tree (code, name) in file order, the root
// named as the enterprise, and its people.
struct AddressBook {
    std::vector<std::pair<std::string, std::string>> orgNodes;
    std::vector<Contact> contacts;
};

// A table: its columns and rows, each row a column-to-text map.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::map<std::string, std::string>> rows;
};

class DemoData {
public:
    // Reads every file of the folder. Throws std::runtime_error naming the file that is missing
    // or unreadable.
    static std::shared_ptr<DemoData> load(const std::string& folder);

    std::string folder;
    std::vector<Account> accounts;
    std::vector<Enterprise> enterprises;
    int32_t defaultEnterprise = 0;
    std::string safeCode;
    // The push server's domain, the users' push password, and the pushing account.
    std::string pushDomain = "localhost";
    std::string pushPassword;
    std::string pusher;
    std::string pusherPassword;
    int32_t registrationEnterprise = 0;
    std::string registrationRole;
    std::vector<Directory> catalogue;
    std::vector<DataSource> dataSources;
    std::map<std::string, Table> tables;
    // The address books by enterprise number: the default enterprise's is the top of
    // "contacts.json", the others' are its "enterprises".
    std::map<int32_t, AddressBook> addressBooks;
    // information.json, contacts.json and topic.json as they are read.
    Value information;
    Value addressBook;
    Value topic;

    const Account* accountByMobile(const std::string& mobile) const;
    const Account* accountByNumber(int32_t number) const;
    const Enterprise* enterprise(int32_t number) const;
    // The enterprise's own address book; the default enterprise's for a number without one
    // (an empty book when that has none either).
    const AddressBook& addressBookOf(int32_t enterprise) const;
    const Form* form(const _GUID& id) const;
    const DataSource* dataSource(const _GUID& id) const;
    const DataSource* dataSourceNamed(const std::string& name) const;
    // By the id text a request carries: GUID text in either case, or the source's name.
    const DataSource* dataSourceByText(const std::string& text) const;
};

// GUID <-> "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (lower case), and a fixed GUID from a name,
// so that the ids of the demo data stay the same from start to start.
std::string guidText(const _GUID& guid);
_GUID guidOfText(const std::string& text);
_GUID guidOfName(const std::string& name);

}  // namespace demo
