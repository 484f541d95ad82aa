#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a walk could not read beneath a folder: folders it could not list (the open refused, or
// the listing failed at its start or half way) and files whose size it could not read. They
// count 0 bytes; this record says so. A count of 0 means the total is whole.
struct Unreadable {
    struct Place {
        std::string path; // a folder without its trailing "/", or a file
        int error = 0;    // the errno value that stopped the walk there
        bool operator==(const Place &) const = default;
    };
    // Enough to name the culprits of a typical case without growing with a tree full of them.
    static constexpr std::size_t PathsKept = 8;

    std::int64_t count = 0;
    std::vector<Place> first; // the first PathsKept of them, in walk order

    void add(std::string path, int error)
    {
        ++count;
        if (first.size() < PathsKept)
            first.push_back({std::move(path), error});
    }
    void add(const Unreadable &below)
    {
        count += below.count;
        for (const Place &place : below.first) {
            if (first.size() >= PathsKept)
                break;
            first.push_back(place);
        }
    }
    bool operator==(const Unreadable &) const = default;
};
