// campaignsim route on the demo strait: the result codes the map gives and a
// plan that is the same on every run.
#include "SimFolder.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int exitCode = -1;
    std::string out;
};

// Always plans on demo_strait.map, with the given arguments after it, from the test's own folder;
// standard error is merged into out.
Result Route(const std::string& arguments) {
    Result r;
    const std::string command = "cd '" + VornaTest::CampaignSimFolder() + "' && ./campaignsim route demo_strait.map " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

// One case for each result code: 4 found, 2 target occupied, 1 not enough time after 8 already
// used with 10 given, and 0 error for a time of 0.
TEST(RouteCommand, ResultCodesOnTheDemoMap) {
    const struct {
        const char* args;
        const char* expected;
    } cases[] = {
        {"--from -200,-150 --to 150,200 --time 3000", "result 4 (found)"},
        {"--from -200,-150 --to -150,-40", "result 2 (target occupied)"},
        {"--from -200,-150 --to 150,200 --used 8 --time 10", "result 1 (not enough time)"},
        {"--from -200,-150 --to 150,200 --time 0", "result 0 (error)"},
    };
    for (const auto& c : cases) {
        const Result r = Route(c.args);
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
    }
    // For an occupied target, the report names the scenery object that holds the point.
    EXPECT_NE(Route("--from -200,-150 --to -150,-40").out.find("target taken by West_Island"), std::string::npos);
    // A --from that is not two numbers is a usage error, exit 2.
    EXPECT_EQ(Route("--from nowhere --to 1,2").exitCode, 2);
}

TEST(RouteCommand, PlanAroundTheIslandsIsRepeatable) {
    // The SVG is written to /dev/null, so comparing a with b checks both that writing it leaves
    // the printed plan unchanged and that two runs print the same plan.
    const Result a = Route("--from -200,-150 --to 150,200 --time 3000 --svg /dev/null");
    const Result b = Route("--from -200,-150 --to 150,200 --time 3000");
    ASSERT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out.find("detour "), std::string::npos);
    EXPECT_NE(a.out.find("way point "), std::string::npos);
}
