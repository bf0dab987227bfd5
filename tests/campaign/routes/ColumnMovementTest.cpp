// Column movement: a column sails a planned route with its followers keeping
// station, and the rules of the movement object and the column records.
#include "campaign/routes/CDX9KelColumnMovement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VornaCampaign;

namespace {

D3DXMATRIX At(float x, float z) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._41 = x;
    m._43 = z;
    return m;
}

float Dist(const D3DXMATRIX& a, const D3DXMATRIX& b) { return std::hypot(a._41 - b._41, a._43 - b._43); }

struct Column {
    D3DXMATRIX ships[3] = {At(0, 0), At(0, 12), At(0, 24)};
    MovementBlock moves[3];
    GameColumnRecord record;
    Column() {
        const float speeds[3] = {12.0f, 9.0f, 11.0f};
        for (int i = 0; i < 3; ++i) {
            moves[i].m_fSpeedLimit = speeds[i];
            moves[i].m_fRotationAngle = 0.05f + 0.01f * i;
            moves[i].m_fAcceleration = 0.1f - 0.02f * i;
            record.m_Ids.push_back(i + 1);
            record.m_Ships.push_back({&ships[i], &moves[i]});
        }
        record.m_fCurrentSpeed = 20.0f;
        UpdateColumnLimits(&record);
    }
};

// One frame of a column of two: the leader on a straight route at full
// speed (10, its step 0.045 x the frame-time factor), the follower behind it.
void StepLeaderAndFollower(D3DXMATRIX& leader, D3DXMATRIX& follower, float frame) {
    GameColumnRecord column;
    column.m_Ids = {1, 2};
    column.m_Ships = {{&leader, nullptr}, {&follower, nullptr}};
    CDX9KelSeaPathGenerator gen;
    SeaMoveParams p;
    p.m_fMaxSpeed = 10.0f;
    p.m_fMaxTurnRate = 0.05f;
    p.m_fStartSpeed = 10.0f;
    const int path = gen.CreatePath(&p, &leader, 100.0f, true);
    gen.AddSegment(path, 100.0f, 10.0f, 0.0f);
    gen.ReleasePath(path);
    CDX9KelColumnMovement movement;
    movement.AddColumn(&column, gen, path);
    movement.Update(frame);
}

} // namespace

TEST(ColumnMovement, ColumnSailsAFoundRouteWithFollowersKeepingStation) {
    Column c;
    EXPECT_FLOAT_EQ(c.record.m_fSpeedLimit, 9.0f);
    EXPECT_FLOAT_EQ(c.record.m_fTurnLimit, 0.05f);
    EXPECT_FLOAT_EQ(c.record.m_fAccelerationLimit, 0.06f);
    EXPECT_FLOAT_EQ(c.record.m_fCurrentSpeed, 9.0f);

    CDX9KelSeaPathGenerator gen;
    CDX9KelSeaPathFinder finder(&gen);
    CKelSeaObstacleField field;
    finder.SetObstacleQuery(&field);
    field.AddBox(-15.0f, -60.0f, 10.0f, -40.0f, 1); // an island across the way
    SeaMover mover;
    mover.m_mWorld = c.ships[0];
    mover.m_fRadius = 5.0f;
    SeaMoveParams params;
    params.m_fMaxSpeed = c.record.m_fSpeedLimit;
    params.m_fMaxTurnRate = c.record.m_fTurnLimit;
    params.m_fAcceleration = c.record.m_fAccelerationLimit;
    params.m_fStartSpeed = c.record.m_fCurrentSpeed;
    ASSERT_EQ(finder.FindPath(&mover, &params, 0.0f, 300.0f, 0.0f, 0.0f, -110.0f), SEA_PATH_RESULT_FOUND);
    const SeaPathHandle route = gen.Get(finder.m_iFittedPath);
    const D3DXMATRIX last = route->m_WayPoints.back().m_mPlacement;

    CDX9KelColumnMovement movement;
    ASSERT_TRUE(movement.AddColumn(&c.record, gen, finder.m_iFittedPath));
    ASSERT_TRUE(movement.AddColumn(&c.record, gen, finder.m_iFittedPath));
    EXPECT_EQ(movement.m_Entries.size(), 1u);
    EXPECT_FALSE(route->m_bOpen);
    gen.ClearPaths(); // a new search elsewhere must not take the route away
    int frames = 0;
    float minGap = 1e9f;
    while (!movement.m_Entries.empty() && frames < 100000) {
        movement.Update(10.0f);
        ++frames;
        minGap = std::min({minGap, Dist(c.ships[0], c.ships[1]), Dist(c.ships[1], c.ships[2])});
        for (const auto& o : field.m_Obstacles)
            EXPECT_FALSE(c.ships[0]._41 > o->minX && c.ships[0]._41 < o->maxX && c.ships[0]._43 > o->minZ &&
                         c.ships[0]._43 < o->maxZ);
    }
    EXPECT_TRUE(movement.m_Entries.empty());
    EXPECT_EQ(movement.m_iOverruns, 0);
    EXPECT_NEAR(Dist(c.ships[0], last), 0.0f, 1e-3);
    EXPECT_NEAR(c.ships[0]._43, -110.0f, 0.5f);
    EXPECT_GT(c.record.m_fTimeUsed, 0.0f);
    // Followers closed up but never ran into the ship ahead, and trail it.
    EXPECT_GT(minGap, 9.0f);
    EXPECT_LT(Dist(c.ships[0], c.ships[1]), 16.0f);
    EXPECT_LT(Dist(c.ships[1], c.ships[2]), 16.0f);
    movement.Update(1.0f);
    EXPECT_FALSE(movement.m_bMoving);
}

// A program that draws two frames a second: every frame is longer than the
// longest step, and the column still comes to the end of its route.
TEST(ColumnMovement, AColumnOfASlowProgramSailsItsRouteToTheEnd) {
    Column c;
    CDX9KelSeaPathGenerator gen;
    SeaMoveParams p;
    p.m_fMaxSpeed = c.record.m_fSpeedLimit;
    p.m_fMaxTurnRate = c.record.m_fTurnLimit;
    p.m_fAcceleration = c.record.m_fAccelerationLimit;
    p.m_fStartSpeed = c.record.m_fCurrentSpeed;
    const int path = gen.CreatePath(&p, &c.ships[0], 100.0f, true);
    gen.AddSegment(path, 40.0f, 9.0f, 0.03f);
    gen.AddSegment(path, 60.0f, 9.0f, 0.0f);
    ASSERT_TRUE(gen.ReleasePath(path));
    const D3DXMATRIX last = gen.Get(path)->m_WayPoints.back().m_mPlacement;
    CDX9KelColumnMovement movement;
    ASSERT_TRUE(movement.AddColumn(&c.record, gen, path));
    int frames = 0;
    while (!movement.m_Entries.empty() && frames < 10000) {
        movement.Update(50.0f);
        ++frames;
    }
    EXPECT_TRUE(movement.m_Entries.empty()) << "the column still sails after " << frames << " frames";
    EXPECT_EQ(movement.m_iOverruns, 0);
    EXPECT_NEAR(Dist(c.ships[0], last), 0.0f, 1e-3);
    EXPECT_NEAR(c.record.m_fTimeUsed, 100.0f, 0.5f);
}

TEST(ColumnMovement, FollowersWaitOrCatchUpAndLongFramesMoveAsFarAsTheLongestStep) {
    const struct {
        float gap;     // follower behind the leader
        float frame;   // frame-time factor
        float expected; // follower's movement
    } cases[] = {
        {9.0f, 1.0f, 0.0f},             // closer than the spacing: waits
        {12.0f, 1.0f, 0.045f},          // at the step
        {16.0f, 1.0f, 1.5f * 0.045f},   // far behind: one and a half steps
        {12.0f, 20.0f, 20.0f * 0.045f}, // the longest step
        // A stalled frame, or every frame of a program drawing two a
        // second, moves as far as the longest step: never nothing.
        {12.0f, 25.0f, 20.0f * 0.045f},
        {12.0f, 50.0f, 20.0f * 0.045f},
    };
    for (const auto& k : cases) {
        D3DXMATRIX leader = At(0, 0), follower = At(0, k.gap);
        StepLeaderAndFollower(leader, follower, k.frame);
        EXPECT_NEAR(k.gap - follower._43, k.expected, 1e-5) << k.gap << " " << k.frame;
    }
}

TEST(ColumnMovement, AFollowerOffTheLineTurnsByTwiceTheBearingOverItsStepsToTheShipAhead) {
    // The follower heads `bearing` off the line to its leader, dead ahead of
    // it. When it moves the leader has already stepped on, so the gap is d =
    // z + the step; n is the number of whole steps of length v in d.
    const struct {
        float frame, z, bearing;
        int n;
        float v;
    } cases[] = {
        {20.0f, 11.1f, 0.6f, 13, 0.9f},      // d 12: 13.3 steps
        {1.0f, 11.955f, -0.6f, 266, 0.045f}, // d 12 in the shortest step: 266.7
        {20.0f, 15.1f, 0.4f, 11, 1.35f},     // d 16, past 1.5 stations: 1.5 steps, 11.9 of them
        {4.0f, 10.32f, -1.0f, 58, 0.18f},    // d 10.5: 58.3 steps
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.n);
        D3DXMATRIX leader = At(0, 0), follower;
        D3DXMatrixRotationY(&follower, k.bearing);
        follower._43 = k.z;
        const D3DXMATRIX before = follower;
        StepLeaderAndFollower(leader, follower, k.frame);
        ASSERT_NEAR(leader._43, -0.045f * k.frame, 1e-5);
        // The heading's signed angle off the line from where the follower
        // stood to the leader (straight down -z): -bearing before the step.
        const auto off = [](const D3DXMATRIX& m) { return std::atan2(-m._31, m._33); };
        ASSERT_NEAR(off(before), -k.bearing, 1e-6);
        EXPECT_NEAR(off(follower), -k.bearing * (1.0f - 2.0f / static_cast<float>(k.n)), 2e-5)
            << "turned by " << off(follower) - off(before) << ", not 2 x bearing / n";
        EXPECT_NEAR(Dist(before, follower), k.v, 1e-4);
    }
}

TEST(ColumnMovement, SettersRecordsAndRelations) {
    CDX9KelColumnMovement m;
    m.SetSpeedFactor(0.5f);
    EXPECT_FLOAT_EQ(m.m_fSpeedFactor, 0.15f);
    m.SetSpeedFactor(0.0f);
    EXPECT_FLOAT_EQ(m.m_fSpeedFactor, 0.02f);

    Column c;
    GameColumnRecord alone;
    alone.m_Ids = {5};
    alone.m_Ships = {{&c.ships[0], &c.moves[0]}};
    EXPECT_EQ(RemoveShipFromColumn(5, &alone), REMOVE_SHIP_REFUSED);
    EXPECT_EQ(alone.m_Ids.size(), 1u);
    EXPECT_EQ(RemoveShipFromColumn(0, &c.record), REMOVE_SHIP_REFUSED);
    EXPECT_EQ(RemoveShipFromColumn(9, &c.record), REMOVE_SHIP_NOT_FOUND);
    EXPECT_EQ(c.record.m_Ids.size(), 3u);
    EXPECT_EQ(RemoveShipFromColumn(2, &c.record), REMOVE_SHIP_REMOVED);
    ASSERT_EQ(c.record.m_Ids.size(), 2u);
    EXPECT_EQ(c.record.m_Ships[1].m_pWorld, &c.ships[2]);
    EXPECT_FLOAT_EQ(c.record.m_fSpeedLimit, 11.0f); // the slowest ship left
    EXPECT_FLOAT_EQ(c.record.m_fCurrentSpeed, 9.0f);  // is not raised again
    EXPECT_FLOAT_EQ(c.record.m_fAccelerationLimit, 0.06f);
    EXPECT_FLOAT_EQ(c.record.m_fTurnLimit, 0.05f);

    GameColumnRecord a, b;
    a.m_fTimeUsed = 5.0f;
    a.m_fCurrentSpeed = -1.0f;
    b.m_fTimeUsed = 7.0f;
    b.m_fCurrentSpeed = 3.0f;
    CDX9KelColumnMovement::ResetColumnsForTurn({&a, nullptr, &b});
    EXPECT_EQ(a.m_fTimeUsed + b.m_fTimeUsed, 0.0f);
    EXPECT_EQ(a.m_fCurrentSpeed, 0.0f);
    EXPECT_EQ(b.m_fCurrentSpeed, 3.0f);

    const D3DXMATRIX o = At(0, 0), ahead = At(0, -10), behind = At(0, 10), beside = At(10, 0), far = At(0, -30);
    EXPECT_EQ(m.ClassifyRelativePosition(&o, &ahead), 2);
    EXPECT_EQ(m.ClassifyRelativePosition(&o, &behind), 1);
    EXPECT_EQ(m.ClassifyRelativePosition(&o, &beside), 0);
    EXPECT_EQ(m.ClassifyRelativePosition(&o, &far), 0);
    EXPECT_EQ(m.ClassifyRelativePosition(nullptr, &ahead), 0);
}

// A column starts in line ahead: every follower heads as its leader, with
// the ship before it dead ahead on that heading, at its station distance
// up to one and a half of it.
TEST(ColumnMovement, ColumnsOutOfLineAheadAreFound) {
    // Headings as the maps' yaw gives them: 0 heads -z, 180 +z, 225 +x +z.
    const auto ship = [](float x, float z, float yawDegrees) {
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, yawDegrees * 3.14159265f / 180.0f);
        m._41 = x;
        m._43 = z;
        return m;
    };
    const float r = 22.0f / std::sqrt(2.0f);
    const struct {
        const char* what;
        std::vector<D3DXMATRIX> places;
        int out;       // the first follower out of line
        bool farLimit; // the farthest station held to
    } cases[] = {
        {"in line heading +z", {ship(0, 0, 180), ship(0, -22, 180), ship(0, -44, 180)}, -1, true},
        {"in line heading +x +z", {ship(0, 0, 225), ship(-r, -r, 225), ship(-2 * r, -2 * r, 225)}, -1, true},
        {"a lone leader", {ship(0, 0, 225)}, -1, true},
        // Side by side across the heading, as the cape's columns stood.
        {"abreast", {ship(-150, -250, 225), ship(-128, -250, 225), ship(-106, -250, 225)}, 1, true},
        {"follower ahead of its leader", {ship(0, 0, 0), ship(0, -22, 0)}, 1, true},
        {"follower heading elsewhere", {ship(0, 0, 180), ship(0, -22, 180), ship(0, -44, 170)}, 2, true},
        {"too close", {ship(0, 0, 180), ship(0, -22, 180), ship(0, -30, 180)}, 2, true},
        {"too far", {ship(0, 0, 180), ship(0, -40, 180)}, 1, true},
        {"far, nearest held only", {ship(0, 0, 180), ship(0, -40, 180)}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(FindShipOutOfLine(c.places, std::vector<float>(c.places.size(), 20.0f), why, c.farLimit), c.out)
            << why;
        EXPECT_EQ(why.empty(), c.out < 0) << why;
    }
}
