// Reader of a script interface inventory (framework_bindings.txt, client_bindings.txt): "table <name>"
// and "class <name> <base>" where the registration creates an owner, "library <name>" for a script
// library table it stores into, then one "<owner> <name> <kind>" row per binding, "_G" owning the
// global functions.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace bindinginventory {

struct Row
{
    std::string owner;
    std::string name;
    std::string kind;
};

struct Inventory
{
    std::vector<Row> rows;
    std::map<std::string, std::string> classBases;
    std::set<std::string> tables;
    // Tables of the script library the registration stores into without creating them.
    std::set<std::string> libraries;
    // Owners in the order the registration creates them.
    std::vector<std::string> owners;
    // The whole registration in file order: "<owner>" where an owner is created, "<owner> <name>" for
    // each row.
    std::vector<std::string> registration;

    bool isClass(const std::string& owner) const { return classBases.contains(owner); }

    // The rows of one owner in registration order; a name stored twice appears twice.
    std::vector<Row> rowsOf(const std::string& owner) const
    {
        std::vector<Row> own;
        for (const Row& row : rows)
            if (row.owner == owner)
                own.push_back(row);
        return own;
    }
};

inline Inventory read(const std::string& path)
{
    Inventory inventory;
    std::ifstream file(path);
    EXPECT_TRUE(file) << "cannot open " << path;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.starts_with('#'))
            continue;
        std::istringstream words(line);
        std::string first, second, third, extra;
        words >> first >> second >> third >> extra;
        EXPECT_TRUE(extra.empty() && !second.empty()) << "malformed line: " << line;
        if (first == "library" && third.empty()) {
            inventory.libraries.insert(second);
        } else if (first == "table" && third.empty()) {
            inventory.tables.insert(second);
            inventory.owners.push_back(second);
            inventory.registration.push_back(second);
        } else if (first == "class") {
            EXPECT_FALSE(third.empty()) << "class without base: " << line;
            inventory.classBases[second] = third;
            inventory.owners.push_back(second);
            inventory.registration.push_back(second);
        } else {
            EXPECT_FALSE(third.empty()) << "row without kind: " << line;
            inventory.rows.push_back({first, second, third});
            inventory.registration.push_back(first + " " + second);
        }
    }
    return inventory;
}

} // namespace bindinginventory
