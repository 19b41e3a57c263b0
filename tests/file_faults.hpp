// Injected file faults for tests: the n-th occurrence (from 1) of a step fails.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "files/files.hpp"

namespace testing_support {

class FailAt : public platform::FileFaults {
public:
    struct Fault {
        platform::FileStep step;
        int occurrence;
    };
    FailAt() = default;
    explicit FailAt(std::vector<Fault> faults) : faults_(std::move(faults)) {}

    bool fail(platform::FileStep step) override {
        const int n = ++seen_[step];
        for (const Fault& f : faults_) {
            if (f.step == step && f.occurrence == n) return true;
        }
        return false;
    }

private:
    std::vector<Fault> faults_;
    std::map<platform::FileStep, int> seen_;
};

}  // namespace testing_support
