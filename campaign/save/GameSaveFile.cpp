/*
 * Turns a campaign map's save state into a byte string and reads it back, refusing damaged files.
 * SaveWriter appends fixed-size texts and 32-bit values with the low byte first. The Write*
 * helpers lay out units, objects, parts, guns and columns in the same order as the matching
 * SaveReader methods, so the two sides must change together. SaveReader keeps the first failure as
 * its reason, and checks each count against the bytes left and a cap before it allocates anything.
 * ReadSaveBytes fills a local header and data, reads any trailing run state, and checks the links
 * between lists with CheckSaveLinks. When the save has no run state, it groups units into columns
 * for sides that have none, and only then replaces the caller's outputs.
 */
#include "campaign/save/GameSaveFile.h"

#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/data/CDX9KelDataIO.h"
#include "campaign/data/DataFiles.h"
#include "engine2/core/CDX9KelLog.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

namespace VornaCampaign {

using Vorna2::g_Log;
using Vorna2::LOG_ERROR;

namespace {

// Smallest sizes of the records, for checking counts against what is left.
constexpr std::size_t kMatrixBytes = 64;
constexpr std::size_t kUnitBytes = sizeof(MapUnitRecord);
// An object that has none of its four optional blocks still takes the nine unit texts and one flag
// byte per block.
constexpr std::size_t kObjectMinBytes = kUnitBytes + 4;  // unit record and four flags
// 116 = 4 floats (16) + rect and int (20) + rect and int (20) + rect (16) + 9 floats (36) + gun
// and hole counts (8), which matches SaveReader::Part.
constexpr std::size_t kPartMinBytes = 116;               // fixed values and two counts
constexpr std::size_t kGunBytes = sizeof(GunRecord);
constexpr std::size_t kHoleBytes = sizeof(HoleEntry);
// 12 = speed, movement used and the ship count, 4 bytes each, for a column with no ships.
constexpr std::size_t kColumnMinBytes = 12;
// 29 = six 4-byte values, the alive byte and one more float (6*4 + 1 + 4), all read before the
// three part lists.
constexpr std::size_t kBattleFixedBytes = 29;

// ---- writing ----

class SaveWriter {
public:
    void Bytes(const void* p, std::size_t n) { m_out.append(static_cast<const char*>(p), n); }
    void U8(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    // The low byte is written first, so the file has the same layout whatever the byte order of
    // the host.
    void U32(std::uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        m_out.append(b, 4);
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    // memcpy moves the float's bit pattern into an integer without breaking aliasing rules; the
    // reader turns those bits back into the same float.
    void F32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // Counts are stored as 32-bit values; SaveReader::Count reads them with the same width.
    void Count(std::size_t n) { U32(static_cast<std::uint32_t>(n)); }
    // A text field of `size` bytes: the text up to its first zero byte, the
    // rest of the field zero.
    void Text(const char* field, std::size_t size) {
        // The length is bounded at size - 1, so every field keeps at least one zero byte: with
        // size 30 and a 40-character text, 29 text bytes and 1 zero are written.
        const std::size_t n = field ? strnlen(field, size - 1) : 0;
        m_out.append(field ? field : "", n);
        // The padding makes each field exactly `size` bytes, so the fields after it keep fixed
        // offsets.
        m_out.append(size - n, '\0');
    }
    // A std::string goes into a kRecordTextSize field and is cut the same way as any other text.
    void Name(const std::string& name) { Text(name.c_str(), kRecordTextSize); }
    void Matrix(const D3DXMATRIX& m) {
        // The 16 values are written from _11 onward, one row after another, relying on D3DX's
        // layout of the matrix members; SaveReader::Matrices reads them back in the same order.
        const float* f = &m._11;
        for (int i = 0; i < 16; ++i) F32(f[i]);
    }
    void Rect(const PartRect& r) {
        F32(r.left);
        F32(r.top);
        F32(r.right);
        F32(r.bottom);
    }
    // Gives out the buffer so that the run-state trailer can be appended and the finished string
    // moved out.
    std::string& Out() { return m_out; }

private:
    std::string m_out;
};

// The nine texts are written in a fixed order that SaveReader::Unit reads back; every field is
// kRecordTextSize bytes.
void WriteUnit(SaveWriter& w, const MapUnitRecord& u) {
    for (const char* field : {u.m_szName, u.m_szModel1, u.m_szModel2, u.m_szModel3, u.m_szEffect1, u.m_szEffect2,
                              u.m_szEffect3, u.m_szDescriptionFile, u.m_szSide})
        w.Text(field, kRecordTextSize);
}

// The two zero bytes after the ready and shoot flags are read back into a pad by SaveReader::Gun
// and thrown away.
void WriteGun(SaveWriter& w, const GunRecord& g) {
    w.Text(g.m_szName, kRecordTextSize);
    w.I32(g.m_iBombardSpeed);
    w.I32(g.m_iBombardRange);
    w.F32(g.m_fFallAccuracy);
    w.I32(g.m_iBeginArmourPierce);
    w.F32(g.m_fFallArmourPierce);
    w.I32(g.m_iDamage);
    w.I32(g.m_iShells);
    w.I32(g.m_iCurrentBombardSpeed);
    w.F32(g.m_fHeight);
    w.U8(g.m_bReady);
    w.U8(g.m_bCanShoot);
    w.U8(0);
    w.U8(0);
    w.Rect(g.m_rBombardZone);
}

// The 108 fixed bytes come first, then a counted gun list and a counted list of height and size
// pairs for holes.
void WritePart(SaveWriter& w, const PartRecord& p) {
    w.F32(p.m_fDurability);
    w.F32(p.m_fBuoyancy);
    w.F32(p.m_fLength);
    w.F32(p.m_fHeight);
    w.Rect(p.m_rArmourRect1);
    w.I32(p.m_iArmour1);
    w.Rect(p.m_rArmourRect2);
    w.I32(p.m_iArmour2);
    w.Rect(p.m_rDamageReceptionZone);
    w.F32(p.m_fWaterline);
    w.F32(p.m_fDesignWaterline);
    w.F32(p.m_fWaterWeight);
    w.F32(p.m_fActiveHoles);
    w.F32(p.m_fIgnitionFactor);
    w.F32(p.m_fDamage);
    w.F32(p.m_fFireStrength);
    w.F32(p.m_fReserveArea);
    w.F32(p.m_fEfficiency);
    w.Count(p.m_stdvGuns.size());
    for (const GunRecord& g : p.m_stdvGuns) WriteGun(w, g);
    w.Count(p.m_stdvHoles.size());
    for (const HoleEntry& h : p.m_stdvHoles) {
        w.F32(h.m_fHeight);
        w.F32(h.m_fSize);
    }
}

// Each optional block is preceded by a flag byte, 1 or 0; the reader creates the block only when
// the flag is nonzero, so the flag and the block must stay together.
void WriteObject(SaveWriter& w, const GameObjectRecord& o) {
    WriteUnit(w, o.m_Unit);
    w.U8(o.m_pTexts ? 1 : 0);
    if (o.m_pTexts) {
        w.Text(o.m_pTexts->m_szIcon, kObjectTextSize);
        w.Text(o.m_pTexts->m_szDescription, kObjectTextSize);
    }
    w.U8(o.m_pMovement ? 1 : 0);
    if (const MovementBlock* m = o.m_pMovement.get()) {
        w.F32(m->m_fBaseSpeed);
        w.F32(m->m_fSpeedLimit);
        w.F32(m->m_fRotationAngle);
        w.F32(m->m_fAcceleration);
        // SaveReader::Object reads exactly three move values at this point.
        for (float v : m->m_fMove) w.F32(v);
    }
    w.U8(o.m_pMovementState ? 1 : 0);
    if (const MovementStateRecord* s = o.m_pMovementState.get()) {
        w.F32(s->m_fLongitudinalHeel);
        w.F32(s->m_fCrossHeel);
        w.F32(s->m_fFloodLevel);
        w.U8(s->m_bActive);
        w.U8(s->m_bMoving);
        w.U8(s->m_bCanSink);
        // A pad byte after the three state flags, read back and thrown away.
        w.U8(0);
    }
    w.U8(o.m_pBattleData ? 1 : 0);
    if (const BattleDataBlock* b = o.m_pBattleData.get()) {
        w.I32(b->m_iGunpowder);
        w.F32(b->m_fCrewTraining);
        w.I32(b->m_iDisplacement);
        w.F32(b->m_fPumps);
        w.F32(b->m_fRamAttack);
        w.F32(b->m_fRamDefence);
        w.U8(b->m_bAlive);
        w.F32(b->m_fTotalReserveArea);
        // The three part lists follow in this order, each with its own count, and
        // SaveReader::Object calls Parts in the same order.
        for (const std::vector<PartRecord>* list : {&b->m_stdvMGTowers, &b->m_stdvDesignParts, &b->m_stdvPipes}) {
            w.Count(list->size());
            for (const PartRecord& p : *list) WritePart(w, p);
        }
    }
}

// A column is two floats, then a count of names, then fixed-size names.
void WriteColumn(SaveWriter& w, const MapColumnRecord& c) {
    w.F32(c.m_fSpeed);
    w.F32(c.m_fMovementUsed);
    w.Count(c.m_stdvShipNames.size());
    for (const std::string& name : c.m_stdvShipNames) w.Name(name);
}

// ---- reading ----

// Reads the body of a save into fresh records; the first problem is kept
// as the reason of the refusal.
class SaveReader {
public:
    explicit SaveReader(const std::string& bytes) : m_file(bytes) {}

    // Returns false so it can end a chain of && and ||. Only the first reason is kept, because
    // later failures follow from the first one.
    bool Fail(const std::string& why) {
        if (m_reason.empty()) m_reason = why;
        return false;
    }
    const std::string& Reason() const { return m_reason; }
    std::size_t Remaining() const { return m_file.Remaining(); }

    // Each read either succeeds or records "file ends inside" followed by the part that `what`
    // names.
    bool Bytes(void* out, std::size_t n, const char* what) {
        return m_file.ReadBytes(out, n) || Fail(std::string("file ends inside ") + what);
    }
    bool U32(std::uint32_t& v, const char* what) {
        return m_file.ReadU32(v) || Fail(std::string("file ends inside ") + what);
    }
    bool I32(std::int32_t& v, const char* what) {
        std::uint32_t u = 0;
        if (!U32(u, what)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool U8(std::uint8_t& v, const char* what) { return Bytes(&v, 1, what); }
    bool F32(float& v, const char* what) {
        if (!m_file.ReadFloat(v)) return Fail(std::string("file ends inside ") + what);
        // NaN and infinities are refused, so every float that reaches the map is finite.
        return std::isfinite(v) || Fail(std::string("a value of ") + what + " is not a number");
    }
    bool Rect(PartRect& r, const char* what) {
        return F32(r.left, what) && F32(r.top, what) && F32(r.right, what) && F32(r.bottom, what);
    }
    // A text field of `size` bytes, cut at its first zero and at size - 1.
    bool Text(char* out, std::size_t size, const char* what) {
        // The whole field is read whatever the length of its text, which keeps the fields after it
        // in line.
        std::vector<char> raw(size);
        if (!Bytes(raw.data(), size, what)) return false;
        SetRecordText(out, size, RecordText(raw.data(), size).c_str());
        return true;
    }
    // A count of items of at least `itemBytes` each that must fit in the
    // file and stay within `cap`.
    bool Count(std::uint32_t& n, std::size_t itemBytes, std::uint32_t cap, const char* what) {
        if (!U32(n, what)) return false;
        // The product is taken in 64 bits so it cannot wrap. For example, 10 names of
        // kRecordTextSize bytes with fewer bytes than that left are refused before anything is
        // reserved.
        if (n > cap || static_cast<std::uint64_t>(n) * itemBytes > Remaining())
            return Fail(std::string("count ") + std::to_string(n) + " of " + what + " is more than the file holds");
        return true;
    }
    // The list is cleared before it is filled, so a failure part way through leaves a partial
    // list, and only in the staging record.
    bool Names(std::vector<std::string>& out, const char* what) {
        std::uint32_t n = 0;
        if (!Count(n, kRecordTextSize, kMaxSaveNames, what)) return false;
        out.clear();
        out.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            char name[kRecordTextSize];
            if (!Text(name, sizeof name, what)) return false;
            out.emplace_back(name);
        }
        return true;
    }
    // Each placement must be 64 bytes of finite floats, in the row order that SaveWriter::Matrix
    // writes.
    bool Matrices(std::vector<D3DXMATRIX>& out) {
        std::uint32_t n = 0;
        if (!Count(n, kMatrixBytes, kMaxSaveUnits, "a placement list")) return false;
        out.resize(n);
        for (D3DXMATRIX& m : out) {
            float* f = &m._11;
            for (int i = 0; i < 16; ++i)
                if (!F32(f[i], "a placement")) return false;
        }
        return true;
    }
    // The name and the side are not checked as file names here; CheckSaveLinks later checks the
    // side against its list and the names for repeats.
    bool Unit(MapUnitRecord& u) {
        for (char* field : {u.m_szName, u.m_szModel1, u.m_szModel2, u.m_szModel3, u.m_szEffect1, u.m_szEffect2,
                            u.m_szEffect3, u.m_szDescriptionFile, u.m_szSide})
            if (!Text(field, kRecordTextSize, "a unit record")) return false;
        for (const char* file : {u.m_szModel1, u.m_szModel2, u.m_szModel3, u.m_szEffect1, u.m_szEffect2,
                                 u.m_szEffect3, u.m_szDescriptionFile})
            if (!IsSafeDataFileName(file))
                return Fail(std::string("unit ") + u.m_szName + " names an unsafe file \"" + file + "\"");
        return true;
    }
    // The chain stops at the first failed read, and that read's reason is the one kept.
    bool Gun(GunRecord& g) {
        const char* what = "a gun record";
        std::uint8_t pad[2];
        return Text(g.m_szName, kRecordTextSize, what) && I32(g.m_iBombardSpeed, what) &&
               I32(g.m_iBombardRange, what) && F32(g.m_fFallAccuracy, what) && I32(g.m_iBeginArmourPierce, what) &&
               F32(g.m_fFallArmourPierce, what) && I32(g.m_iDamage, what) && I32(g.m_iShells, what) &&
               I32(g.m_iCurrentBombardSpeed, what) && F32(g.m_fHeight, what) && U8(g.m_bReady, what) &&
               U8(g.m_bCanShoot, what) && Bytes(pad, 2, what) && Rect(g.m_rBombardZone, what);
    }
    // The fixed floats must all read before the gun list is sized; `n` is reused for the hole
    // count.
    bool Part(PartRecord& p) {
        const char* what = "a part record";
        bool ok = F32(p.m_fDurability, what) && F32(p.m_fBuoyancy, what) && F32(p.m_fLength, what) &&
                  F32(p.m_fHeight, what) && Rect(p.m_rArmourRect1, what) && I32(p.m_iArmour1, what) &&
                  Rect(p.m_rArmourRect2, what) && I32(p.m_iArmour2, what) && Rect(p.m_rDamageReceptionZone, what) &&
                  F32(p.m_fWaterline, what) && F32(p.m_fDesignWaterline, what) && F32(p.m_fWaterWeight, what) &&
                  F32(p.m_fActiveHoles, what) && F32(p.m_fIgnitionFactor, what) && F32(p.m_fDamage, what) &&
                  F32(p.m_fFireStrength, what) && F32(p.m_fReserveArea, what) && F32(p.m_fEfficiency, what);
        std::uint32_t n = 0;
        if (!ok || !Count(n, kGunBytes, kMaxSaveGuns, "a gun list")) return false;
        p.m_stdvGuns.resize(n);
        for (GunRecord& g : p.m_stdvGuns)
            if (!Gun(g)) return false;
        if (!Count(n, kHoleBytes, kMaxSaveHoles, "a hole list")) return false;
        p.m_stdvHoles.resize(n);
        for (HoleEntry& h : p.m_stdvHoles)
            if (!F32(h.m_fHeight, "a hole") || !F32(h.m_fSize, "a hole")) return false;
        return true;
    }
    // Each part takes at least 116 bytes, so the count is checked against that minimum.
    bool Parts(std::vector<PartRecord>& out) {
        std::uint32_t n = 0;
        if (!Count(n, kPartMinBytes, kMaxSaveParts, "a part list")) return false;
        out.resize(n);
        for (PartRecord& p : out)
            if (!Part(p)) return false;
        return true;
    }
    // The unit texts come first, then four flag bytes, each followed by its block when set, in the
    // same order as WriteObject.
    bool Object(GameObjectRecord& o) {
        std::uint8_t flag = 0;
        if (!Unit(o.m_Unit) || !U8(flag, "an object record")) return false;
        if (flag) {
            o.m_pTexts = std::make_unique<GameObjectTexts>();
            if (!Text(o.m_pTexts->m_szIcon, kObjectTextSize, "a texts block") ||
                !Text(o.m_pTexts->m_szDescription, kObjectTextSize, "a texts block"))
                return false;
            // The icon and description texts name files, so they pass the same file-name check as
            // the unit's model and effect texts.
            for (const char* file : {o.m_pTexts->m_szIcon, o.m_pTexts->m_szDescription})
                if (!IsSafeDataFileName(file))
                    return Fail(std::string("unit ") + o.m_Unit.m_szName + " names an unsafe file \"" + file + "\"");
        }
        if (!U8(flag, "an object record")) return false;
        if (flag) {
            o.m_pMovement = std::make_unique<MovementBlock>();
            MovementBlock& m = *o.m_pMovement;
            const char* what = "a movement block";
            if (!F32(m.m_fBaseSpeed, what) || !F32(m.m_fSpeedLimit, what) || !F32(m.m_fRotationAngle, what) ||
                !F32(m.m_fAcceleration, what) || !F32(m.m_fMove[0], what) || !F32(m.m_fMove[1], what) ||
                !F32(m.m_fMove[2], what))
                return false;
        }
        if (!U8(flag, "an object record")) return false;
        if (flag) {
            o.m_pMovementState = std::make_unique<MovementStateRecord>();
            MovementStateRecord& s = *o.m_pMovementState;
            const char* what = "a movement state";
            std::uint8_t pad = 0;
            if (!F32(s.m_fLongitudinalHeel, what) || !F32(s.m_fCrossHeel, what) || !F32(s.m_fFloodLevel, what) ||
                !U8(s.m_bActive, what) || !U8(s.m_bMoving, what) || !U8(s.m_bCanSink, what) || !U8(pad, what))
                return false;
        }
        if (!U8(flag, "an object record")) return false;
        if (flag) {
            // Refuses before allocating the block when fewer than its 29 fixed bytes remain.
            if (Remaining() < kBattleFixedBytes) return Fail("file ends inside a battle-data block");
            o.m_pBattleData = std::make_unique<BattleDataBlock>();
            BattleDataBlock& b = *o.m_pBattleData;
            const char* what = "a battle-data block";
            if (!I32(b.m_iGunpowder, what) || !F32(b.m_fCrewTraining, what) || !I32(b.m_iDisplacement, what) ||
                !F32(b.m_fPumps, what) || !F32(b.m_fRamAttack, what) || !F32(b.m_fRamDefence, what) ||
                !U8(b.m_bAlive, what) || !F32(b.m_fTotalReserveArea, what))
                return false;
            if (!Parts(b.m_stdvMGTowers) || !Parts(b.m_stdvDesignParts) || !Parts(b.m_stdvPipes)) return false;
        }
        return true;
    }
    // Each record is pushed before it is read, so a failed read leaves a partial record at the end
    // of the list, which the caller throws away.
    bool Objects(std::vector<std::unique_ptr<GameObjectRecord>>& out) {
        std::uint32_t n = 0;
        if (!Count(n, kObjectMinBytes, kMaxSaveUnits, "an object list")) return false;
        out.clear();
        out.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            out.push_back(std::make_unique<GameObjectRecord>());
            if (!Object(*out.back())) return false;
        }
        return true;
    }
    bool Columns(std::vector<MapColumnRecord>& out) {
        std::uint32_t n = 0;
        // Each column is checked against its 12-byte minimum, and then each column's ship count is
        // checked against the bytes still left.
        if (!Count(n, kColumnMinBytes, kMaxSaveColumns, "a column list")) return false;
        out.resize(n);
        for (MapColumnRecord& c : out) {
            std::uint32_t ships = 0;
            if (!F32(c.m_fSpeed, "a column") || !F32(c.m_fMovementUsed, "a column") ||
                !Count(ships, kRecordTextSize, kMaxSaveColumnShips, "a column's ships"))
                return false;
            c.m_stdvShipNames.reserve(ships);
            for (std::uint32_t i = 0; i < ships; ++i) {
                char name[kRecordTextSize];
                if (!Text(name, sizeof name, "a column's ships")) return false;
                c.m_stdvShipNames.emplace_back(name);
            }
        }
        return true;
    }

    // 30 + 5 * kRecordTextSize + 2 pad bytes + 4 turn bytes, which is the kSaveHeaderBytes that
    // WriteSaveBytes asserts.
    bool Header(GameSaveHeader& h) {
        const char* what = "the header";
        std::uint8_t pad[2];
        return Text(h.m_szTime, kSaveTimeSize, what) && Text(h.m_szScenarioName, kRecordTextSize, what) &&
               Text(h.m_szScenarioFile, kRecordTextSize, what) && Text(h.m_szPlayerSideName, kRecordTextSize, what) &&
               Text(h.m_szMapTitle, kRecordTextSize, what) && Text(h.m_szMapName, kRecordTextSize, what) &&
               Bytes(pad, 2, what) && I32(h.m_iTurn, what);
    }

private:
    MapFileReader m_file;
    std::string m_reason;
};

// The links between the lists that the map relies on when it rebuilds
// itself; the first broken one is returned, empty when all hold.
std::string CheckSaveLinks(const GameSaveHeader& header, const GameSaveData& d) {
    // The checks run in a fixed order, and only the first broken one is reported.
    if (std::strcmp(header.m_szMapName, d.m_szMapName) != 0)
        return std::string("header names map \"") + header.m_szMapName + "\" but the save holds \"" + d.m_szMapName + "\"";
    if (d.m_szMapName[0] == 0 || !IsSafeDataFileName(d.m_szMapName))
        return std::string("map name \"") + d.m_szMapName + "\" is not a file name";
    if (!IsSafeDataFileName(header.m_szScenarioFile))
        return std::string("scenario file \"") + header.m_szScenarioFile + "\" is not a file name";
    if (header.m_iTurn != d.m_iTurn)
        return "header turn " + std::to_string(header.m_iTurn) + " differs from the save's turn " +
               std::to_string(d.m_iTurn);
    if (d.m_iTurn < 1) return "turn " + std::to_string(d.m_iTurn) + " is not a turn";
    // This check comes before m_iPlayerSide is used as a list index further down.
    if (d.m_iPlayerSide != 1 && d.m_iPlayerSide != 2)
        return "player side " + std::to_string(d.m_iPlayerSide) + " is neither 1 nor 2";
    // One set is shared by SIDE1 and SIDE2, so a name may not repeat within a side or across the
    // two sides; UNSIDE units may repeat names.
    std::set<std::string> names;
    for (int side = 0; side < SAVE_SIDE_COUNT; ++side) {
        // Placements run parallel to units. For example, SIDE2 with 3 units and 2 placements is
        // refused.
        if (d.m_stdvMatrices[side].size() != d.m_stdvObjects[side].size())
            return std::string(SaveSideText(side)) + " has " + std::to_string(d.m_stdvObjects[side].size()) +
                   " units but " + std::to_string(d.m_stdvMatrices[side].size()) + " placements";
        for (const auto& object : d.m_stdvObjects[side]) {
            if (std::strcmp(object->m_Unit.m_szSide, SaveSideText(side)) != 0)
                return std::string("unit ") + object->m_Unit.m_szName + " of side \"" + object->m_Unit.m_szSide +
                       "\" stands in the list of " + SaveSideText(side);
            if (side != SAVE_UNSIDE && !names.insert(object->m_Unit.m_szName).second)
                return std::string("unit name ") + object->m_Unit.m_szName + " is used twice";
        }
    }
    // -1 means no active unit. With 4 player units, index 3 passes and index 4 is refused.
    const std::size_t playerUnits = d.m_stdvObjects[d.m_iPlayerSide].size();
    if (d.m_iActiveObject < -1 || (d.m_iActiveObject >= 0 && static_cast<std::size_t>(d.m_iActiveObject) >= playerUnits))
        return "active unit " + std::to_string(d.m_iActiveObject) + " is not one of the player's " +
               std::to_string(playerUnits) + " units";
    return {};
}

// The log line gives the reason, then the file name.
void Refuse(const char* name, const std::string& why) {
    g_Log.Write(LOG_ERROR, "Error : CDX9KelGameSaver::ReadSave : %s : %s\n", why.c_str(), name);
}

} // namespace

// ---- header and data ----

GameSaveHeader::GameSaveHeader() { Clear(); }

// Zeroed texts and turn -1 together mark a header that stands for no save.
void GameSaveHeader::Clear() {
    std::memset(m_szTime, 0, sizeof m_szTime);
    std::memset(m_szScenarioName, 0, sizeof m_szScenarioName);
    std::memset(m_szScenarioFile, 0, sizeof m_szScenarioFile);
    std::memset(m_szPlayerSideName, 0, sizeof m_szPlayerSideName);
    std::memset(m_szMapTitle, 0, sizeof m_szMapTitle);
    std::memset(m_szMapName, 0, sizeof m_szMapName);
    m_iTurn = -1;
}

// Any value other than 1 or 2, including negatives, gives "UNSIDE".
const char* SaveSideText(int saveSide) {
    switch (saveSide) {
    case SAVE_SIDE1: return "SIDE1";
    case SAVE_SIDE2: return "SIDE2";
    default: return "UNSIDE";
    }
}

// m_pMapObjects is left alone, so the map's list pointers survive a clear.
void GameSaveData::Clear() {
    m_iPlayerSide = 0;
    m_uAILoss = m_uPlayerScore = m_uPlayerLoss = m_uAIScore = 0;
    std::memset(m_szMapName, 0, sizeof m_szMapName);
    m_iTurn = 1;
    m_iActiveObject = -1;
    m_stdvLostPlayerUnits.clear();
    m_stdvLostAIUnits.clear();
    for (int side = 0; side < SAVE_SIDE_COUNT; ++side) {
        m_stdvMatrices[side].clear();
        m_stdvObjects[side].clear();
    }
    m_stdvColumns[0].clear();
    m_stdvColumns[1].clear();
    m_bHasRunState = false;
    m_RunState = GameRunState();
}

// ---- whole file ----

std::string WriteSaveBytes(const GameSaveHeader& h, const GameSaveData& d) {
    // The field order here is the order that ReadSaveBytes reads.
    SaveWriter w;
    w.Text(h.m_szTime, kSaveTimeSize);
    w.Text(h.m_szScenarioName, kRecordTextSize);
    w.Text(h.m_szScenarioFile, kRecordTextSize);
    w.Text(h.m_szPlayerSideName, kRecordTextSize);
    w.Text(h.m_szMapTitle, kRecordTextSize);
    w.Text(h.m_szMapName, kRecordTextSize);
    // Two zero bytes of padding, so that the turn ends the 236-byte header.
    w.U8(0);
    w.U8(0);
    w.I32(h.m_iTurn);

    w.I32(d.m_iPlayerSide);
    w.U32(d.m_uAILoss);
    w.U32(d.m_uPlayerScore);
    w.U32(d.m_uPlayerLoss);
    w.U32(d.m_uAIScore);
    w.Text(d.m_szMapName, kRecordTextSize);
    w.I32(d.m_iTurn);
    w.I32(d.m_iActiveObject);
    for (const std::vector<std::string>* names : {&d.m_stdvLostPlayerUnits, &d.m_stdvLostAIUnits}) {
        w.Count(names->size());
        for (const std::string& name : *names) w.Name(name);
    }
    for (int side = 0; side < SAVE_SIDE_COUNT; ++side) {
        w.Count(d.m_stdvMatrices[side].size());
        for (const D3DXMATRIX& m : d.m_stdvMatrices[side]) w.Matrix(m);
    }
    for (int side = 0; side < SAVE_SIDE_COUNT; ++side) {
        // When the map's live lists are set, null entries are skipped, and the count covers only
        // the present objects so that it matches the records written.
        if (const std::vector<GameObjectRecord*>* map = d.m_pMapObjects[side]) {
            const std::size_t present = static_cast<std::size_t>(std::count_if(
                map->begin(), map->end(), [](const GameObjectRecord* o) { return o != nullptr; }));
            w.Count(present);
            for (const GameObjectRecord* o : *map)
                if (o) WriteObject(w, *o);
        } else {
            w.Count(d.m_stdvObjects[side].size());
            for (const auto& o : d.m_stdvObjects[side]) WriteObject(w, *o);
        }
    }
    for (const std::vector<MapColumnRecord>& columns : d.m_stdvColumns) {
        w.Count(columns.size());
        for (const MapColumnRecord& c : columns) WriteColumn(w, c);
    }
    static_assert(kSaveHeaderBytes == kSaveTimeSize + 5 * kRecordTextSize + 2 + 4);
    // The trailer is written only when the flag is set; the reader treats any bytes left after the
    // columns as the trailer.
    if (d.m_bHasRunState) AppendRunStateTrailer(w.Out(), d.m_RunState);
    return std::move(w.Out());
}

bool ReadSaveHeaderBytes(const std::string& bytes, GameSaveHeader& header) {
    // On failure the header stays cleared, turn -1, because the partial read went into a local.
    header.Clear();
    SaveReader r(bytes);
    GameSaveHeader read;
    if (!r.Header(read)) return false;
    header = read;
    return true;
}

bool ReadSaveBytes(const std::string& bytes, const char* name, const CDX9KelColumnMovement& neighbours,
                   GameSaveHeader& header, GameSaveData& data) {
    // A null name becomes empty text for the log line.
    if (!name) name = "";
    SaveReader r(bytes);
    GameSaveHeader h;
    GameSaveData d;
    // The chain stops at the first failure; the reason comes from the reader.
    bool ok = r.Header(h) && r.I32(d.m_iPlayerSide, "the save values") && r.U32(d.m_uAILoss, "the save values") &&
              r.U32(d.m_uPlayerScore, "the save values") && r.U32(d.m_uPlayerLoss, "the save values") &&
              r.U32(d.m_uAIScore, "the save values") && r.Text(d.m_szMapName, kRecordTextSize, "the save values") &&
              r.I32(d.m_iTurn, "the save values") && r.I32(d.m_iActiveObject, "the save values") &&
              r.Names(d.m_stdvLostPlayerUnits, "the lost player units") &&
              r.Names(d.m_stdvLostAIUnits, "the lost AI units");
    // `ok` is part of the loop condition, so no later side is read after a failure.
    for (int side = 0; ok && side < SAVE_SIDE_COUNT; ++side) ok = r.Matrices(d.m_stdvMatrices[side]);
    for (int side = 0; ok && side < SAVE_SIDE_COUNT; ++side) ok = r.Objects(d.m_stdvObjects[side]);
    ok = ok && r.Columns(d.m_stdvColumns[0]) && r.Columns(d.m_stdvColumns[1]);
    if (!ok) {
        Refuse(name, r.Reason());
        return false;
    }
    // What follows the documented fields can only be the run state, whole.
    if (r.Remaining() != 0) {
        std::string why;
        // The trailer starts where the reader stopped. In a 5000-byte file with 120 bytes left, it
        // starts at offset 4880.
        if (!ReadRunStateTrailer(bytes, bytes.size() - r.Remaining(), d.m_RunState, why)) {
            Refuse(name, why);
            return false;
        }
        d.m_bHasRunState = true;
        // Run-state columns 0 and 1 belong to SIDE1 and SIDE2, so the side text uses side + 1.
        for (int side = 0; side < 2; ++side)
            if (d.m_RunState.m_Columns[side].size() != d.m_stdvColumns[side].size()) {
                Refuse(name, "the run state has " + std::to_string(d.m_RunState.m_Columns[side].size()) +
                                 " columns of " + SaveSideText(side + 1) + " but the save " +
                                 std::to_string(d.m_stdvColumns[side].size()));
                return false;
            }
    }
    const std::string broken = CheckSaveLinks(h, d);
    if (!broken.empty()) {
        Refuse(name, broken);
        return false;
    }
    // A save with a run state was written by a map with its columns as they
    // were: a side without columns had none, and is not grouped.
    for (int side = SAVE_SIDE1; side <= SAVE_SIDE2 && !d.m_bHasRunState; ++side) {
        std::vector<MapColumnRecord>& columns = d.m_stdvColumns[side - 1];
        // A side that already has columns, or that has no units, is left as it is.
        if (!columns.empty() || d.m_stdvObjects[side].empty()) continue;
        if (!GroupUnitsIntoColumns(d.m_stdvObjects[side], d.m_stdvMatrices[side], neighbours, columns)) {
            Refuse(name, std::string("the units of ") + SaveSideText(side) + " could not be grouped into columns");
            return false;
        }
    }
    header = h;
    // The staging data has null map pointers, so the caller's pointers are copied in before the
    // move replaces everything else.
    for (int side = 0; side < SAVE_SIDE_COUNT; ++side) d.m_pMapObjects[side] = data.m_pMapObjects[side];
    data = std::move(d);
    return true;
}

// Every participating unit that is not yet in a column starts one of its own. Each other
// participating unit that ClassifyRelativePosition does not report as 0 is then moved into that
// column: appended when the result is 1, placed at the front otherwise. A unit's previous column
// loses its name, or is deleted when it held only that unit.
bool GroupUnitsIntoColumns(const std::vector<std::unique_ptr<GameObjectRecord>>& objects,
                           const std::vector<D3DXMATRIX>& matrices, const CDX9KelColumnMovement& neighbours,
                           std::vector<MapColumnRecord>& columns) {
    if (objects.size() != matrices.size()) return false;
    // Columns are built as owned records so that deleting one keeps the
    // others where they are; the table maps each unit to its column.
    std::vector<std::unique_ptr<MapColumnRecord>> built;
    std::vector<MapColumnRecord*> columnOf(objects.size(), nullptr);
    std::vector<bool> takesPart(objects.size(), false);
    for (std::size_t i = 0; i < objects.size(); ++i)
        takesPart[i] = std::strcmp(objects[i]->m_Unit.m_szSide, "UNSIDE") != 0 && matrices[i]._42 < 0.2f;

    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!takesPart[i]) continue;
        if (!columnOf[i]) {
            built.push_back(std::make_unique<MapColumnRecord>());
            built.back()->m_stdvShipNames.emplace_back(objects[i]->m_Unit.m_szName);
            columnOf[i] = built.back().get();
        }
        MapColumnRecord* column = columnOf[i];
        for (std::size_t j = 0; j < objects.size(); ++j) {
            if (j == i || !takesPart[j] || columnOf[j] == column) continue;
            const int relation = neighbours.ClassifyRelativePosition(&matrices[i], &matrices[j]);
            // 0 means the two units stand in no line with each other, so unit j stays where it is.
            if (relation == 0) continue;
            const std::string name = objects[j]->m_Unit.m_szName;
            if (MapColumnRecord* old = columnOf[j]) {
                if (old->m_stdvShipNames.size() == 1) {
                    // Only unit j pointed at a one-name column, and its entry is overwritten just
                    // below, so no dangling entry is left.
                    built.erase(std::find_if(built.begin(), built.end(),
                                             [old](const auto& c) { return c.get() == old; }));
                } else {
                    auto at = std::find(old->m_stdvShipNames.begin(), old->m_stdvShipNames.end(), name);
                    // Refuses the grouping when j's name cannot be found in the column it is
                    // marked as belonging to.
                    if (at == old->m_stdvShipNames.end()) return false;
                    old->m_stdvShipNames.erase(at);
                }
            }
            columnOf[j] = column;
            if (relation == 1) column->m_stdvShipNames.push_back(name);
            else column->m_stdvShipNames.insert(column->m_stdvShipNames.begin(), name);
        }
    }
    std::vector<MapColumnRecord> result;
    result.reserve(built.size());
    // The columns come out in the order they were created, and their names are moved rather than
    // copied.
    for (auto& c : built) result.push_back(std::move(*c));
    columns = std::move(result);
    return true;
}

SaveNameFault CheckSaveName(const char* name) {
    // The rules are checked in the order of SaveNameFault, so the first broken rule is the answer.
    if (!name || !*name) return SaveNameFault::Empty;
    // The scan is bounded at 50 characters: 49 passes and 50 gives TooLong, without reading the
    // rest of a longer text.
    const std::size_t n = strnlen(name, kMaxSaveNameLength + 1);
    if (n > kMaxSaveNameLength) return SaveNameFault::TooLong;
    const std::string_view text(name, n);
    if (text[0] == '.') return SaveNameFault::LeadingDot;
    if (text.find("..") != std::string_view::npos) return SaveNameFault::TwoDots;
    if (text.find('/') != std::string_view::npos) return SaveNameFault::Slash;
    if (text.find('\\') != std::string_view::npos) return SaveNameFault::Backslash;
    // For example, "C:x" is refused as a drive prefix.
    if (n >= 2 && text[1] == ':') return SaveNameFault::ColonSecond;
    // The cast keeps bytes at 0x80 and above from counting as control characters where char is
    // signed.
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    if (std::any_of(text.begin(), text.end(), control)) return SaveNameFault::ControlCharacter;
    return SaveNameFault::None;
}

bool IsSaveNameAllowed(const char* name) { return CheckSaveName(name) == SaveNameFault::None; }

bool WriteSaveFileAtomic(const std::string& path, const std::string& bytes, Platform::WriteFailure* failure) {
    // The platform's temporary name is the target's name followed by
    // ".tmp" and six characters, so it never ends in the save extension
    // and never shows in the list of saves.
    return Platform::WriteFileAtomic(path, bytes, failure);
}

} // namespace VornaCampaign
