/*
 * Writes and reads campaign save files and keeps the list of saves found on disk. SetSaveObjects
 * gives the saver its map link. WriteSave then collects the map's and scenario's state into the
 * owned GameSaveData through PrepareSaveData, serialises it behind a header and writes it under
 * SavePath. LoadSave reads and checks a file into local staging objects first, then copies its
 * counters into the scenario and hands the data to the map. PrepareFolders runs on the first path
 * lookup and not again until SetDocumentsFolder names a new folder. The scenario and the column
 * movement fall back to the saver's own default members when unset.
 */
#include "campaign/save/CDX9KelGameSaver.h"

#include "campaign/save/ICampaignMapLink.h"
#include "engine2/core/CDX9KelLog.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSearch.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace VornaCampaign {

using Vorna2::g_Log;

CDX9KelGameSaver g_GameSaver;

namespace {

// Indexed by side number for the log lines, side 0 first.
const char* const kSideNames[SAVE_SIDE_COUNT] = {"UNSIDE", "SIDE1", "SIDE2"};

// The line of a save that was not written, with the step that failed and the
// system's reason: its temporary file not made, its bytes not written (a full
// disk after the open worked) or the finished file not renamed over the save.
void LogSaveNotWritten(const std::string& path, const Platform::WriteFailure& failure) {
    using Step = Platform::WriteFailure::Step;
    const char* step = failure.step == Step::Open     ? "not open"
                       : failure.step == Step::Write  ? "write failed"
                       : failure.step == Step::Rename ? "not renamed over the save"
                                                      : nullptr;
    // A failure with no recognised step logs the path alone, without a reason.
    if (!step) {
        g_Log.Write(-1, "Error : CDX9KelGameSaver::WriteSave : save not written : %s\n", path.c_str());
        return;
    }
    g_Log.Write(-1, "Error : CDX9KelGameSaver::WriteSave : save not written : %s : %s : %s\n", path.c_str(), step,
                Platform::WriteFailureReason(failure).c_str());
}

} // namespace

// The save data exists from construction on, which SetSaveObjects needs before it accepts a map.
CDX9KelGameSaver::CDX9KelGameSaver() : m_pSaveData(std::make_unique<GameSaveData>()) {}

CDX9KelGameSaver::~CDX9KelGameSaver() {
    m_stdvSaveNames.clear();
    if (m_pSaveData) m_pSaveData->Clear();
    m_pSaveData.reset();
}

void CDX9KelGameSaver::SetDocumentsFolder(const std::string& folder) {
    m_strDocuments = Platform::WithTrailingSeparator(folder);
    // Clearing the flag makes the next SavePath or UpdateSaveList create the folders under the new
    // folder.
    m_bFoldersMade = false;
}

void CDX9KelGameSaver::PrepareFolders() {
    if (m_bFoldersMade) return;
    // Set before the work, so a failed creation is not retried until the documents folder changes.
    m_bFoldersMade = true;
    if (m_strDocuments.empty()) m_strDocuments = Platform::CommonDocumentsFolder();
    // The documents folder itself may not exist yet on a fresh system.
    Platform::CreateFolderTree(m_strDocuments);
    for (const char* folder : {kBaseFolder, kSavesFolder, kSystemFolder}) {
        const std::string path = m_strDocuments + folder;
        // Only a missing parent clears the ready flag; a folder that already exists fails with
        // another error and is accepted. Nothing here sets the flag back.
        if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND) m_bReady = false;
    }
}

std::string CDX9KelGameSaver::SavePath(const char* name, bool system) {
    PrepareFolders();
    // For example name "autosave1", not system, gives the documents folder + "Wexmoor
    // Tarnfield\Saves\autosave1.wxsave"; a null name gives just ".wxsave". The name is not checked
    // here.
    return m_strDocuments + (system ? kSystemFolder : kSavesFolder) + (name ? name : "") + "." + m_szExtension;
}

const CDX9KelColumnMovement& CDX9KelGameSaver::Neighbours() const {
    return m_pColumnMovement ? *m_pColumnMovement : m_DefaultNeighbours;
}

bool CDX9KelGameSaver::SetSaveObjects(ICampaignMapLink* map) {
    g_Log.Write(7, "%s", "CDX9KelGameSaver::SetSaveObjects\n");
    // A null map also lets go of the one held.
    m_pGameMap = m_pSaveData ? map : nullptr;
    return m_pGameMap != nullptr;
}

bool CDX9KelGameSaver::PrepareSaveData() {
    if (!m_pSaveData || !m_pGameMap) return false;
    GameSaveData& d = *m_pSaveData;
    // Cleared first, so a failure part way leaves only the sides read so far.
    d.Clear();
    const ScenarioSaveRecord& scenario = m_pScenario ? *m_pScenario : m_DefaultScenario;
    d.m_iPlayerSide = scenario.m_iPlayerSide;
    d.m_uAILoss = scenario.m_uAILossCounter;
    d.m_uPlayerScore = scenario.m_uPlayerScoreTotal;
    d.m_uPlayerLoss = scenario.m_uPlayerLossCounter;
    d.m_uAIScore = scenario.m_uAIScoreTotal;
    d.m_stdvLostPlayerUnits = scenario.m_stdvLostPlayerUnits;
    d.m_stdvLostAIUnits = scenario.m_stdvLostAIUnits;
    SetRecordText(d.m_szMapName, m_pGameMap->GetMapName().c_str());
    d.m_iTurn = m_pGameMap->GetTurn();
    d.m_iActiveObject = m_pGameMap->GetActiveObject();
    for (int side = 0; side < SAVE_SIDE_COUNT; ++side) {
        const std::vector<GameObjectRecord*>* objects = nullptr;
        // A unit's placement and its record must stay paired in the file.
        if (!m_pGameMap->GetSideUnits(side, d.m_stdvMatrices[side], &objects) || !objects ||
            objects->size() != d.m_stdvMatrices[side].size()) {
            g_Log.Write(10, "CDX9KelGameSaver::PrepareSaveData() : CreateMatrixList( %s )\n", kSideNames[side]);
            return false;
        }
        d.m_pMapObjects[side] = objects;
    }
    // A map without a run state does not fail the save; the flag records its absence.
    d.m_bHasRunState = m_pGameMap->GetRunState(d.m_RunState);
    // Columns come only for sides 1 and 2, stored at index side - 1.
    for (int side = 1; side <= 2; ++side) {
        if (!m_pGameMap->GetSideColumns(side, d.m_stdvColumns[side - 1])) {
            g_Log.Write(10, "CDX9KelGameSaver::PrepareSaveData() : CreateColumnsRecordsList( %s )\n",
                        kSideNames[side]);
            return false;
        }
    }
    return true;
}

bool CDX9KelGameSaver::WriteSave(const char* name, bool system, SaveWriteResult* result) {
    SaveWriteResult ignored;
    SaveWriteResult& out = result ? *result : ignored;
    // Starting at NotWritten means the returns below that set nothing (no map, preparation failed)
    // report NotWritten.
    out = SaveWriteResult::NotWritten;
    m_strWriteFailureReason.clear();
    if (!name || !*name) {
        out = SaveWriteResult::NameEmpty;
        return false;
    }
    if (!IsSaveNameAllowed(name)) {
        g_Log.Write(-1, "Error : CDX9KelGameSaver::WriteSave : save name not allowed : %s\n", name);
        out = SaveWriteResult::NameRefused;
        return false;
    }
    if (!m_pGameMap || !PrepareSaveData()) return false;
    const ScenarioSaveRecord& scenario = m_pScenario ? *m_pScenario : m_DefaultScenario;
    GameSaveHeader header;
    SetRecordText(header.m_szTime, sizeof header.m_szTime, Platform::LocalTimeText().c_str());
    SetRecordText(header.m_szScenarioName, scenario.m_szScenarioName);
    SetRecordText(header.m_szScenarioFile, scenario.m_szScenarioFile);
    SetRecordText(header.m_szPlayerSideName, scenario.m_szPlayerSideName);
    SetRecordText(header.m_szMapTitle, m_pGameMap->GetMapTitle().c_str());
    SetRecordText(header.m_szMapName, m_pSaveData->m_szMapName);
    header.m_iTurn = m_pSaveData->m_iTurn;
    const std::string bytes = WriteSaveBytes(header, *m_pSaveData);
    const std::string path = SavePath(name, system);
    Platform::WriteFailure failure;
    // The test flag fails before any file is touched, so a previous save stays in place.
    if (m_bWriteFailsForTest || !WriteSaveFileAtomic(path, bytes, &failure)) {
        LogSaveNotWritten(path, failure);
        m_strWriteFailureReason = Platform::WriteFailureReasonInSentence(failure);
        // The restart point of a failed mission must never be an older map's
        // save: without a fresh one there is none.
        if (system) DeleteFileA(path.c_str());
        return false;
    }
    out = SaveWriteResult::Written;
    return true;
}

bool CDX9KelGameSaver::ReadSaveFile(const char* name, bool system, GameSaveHeader& header, GameSaveData& data) {
    if (!name || !*name) return false;
    // The name is checked before it becomes a path, so only allowed names reach the file system.
    if (!IsSaveNameAllowed(name)) {
        g_Log.Write(-1, "Error : CDX9KelGameSaver::LoadSave : save name not allowed : %s\n", name);
        return false;
    }
    const std::string path = SavePath(name, system);
    std::string bytes;
    // The read is capped at kMaxSaveFileBytes.
    if (!Platform::ReadFile(path, bytes, kMaxSaveFileBytes)) {
        g_Log.Write(-1, "Error : CDX9KelGameSaver::LoadSave : file not read : %s\n", path.c_str());
        return false;
    }
    // The neighbour rule groups the units of a save without columns into columns.
    return ReadSaveBytes(bytes, path.c_str(), Neighbours(), header, data);
}

bool CDX9KelGameSaver::CheckSave(const char* name, bool system) {
    GameSaveHeader header;
    GameSaveData data;
    return ReadSaveFile(name, system, header, data);
}

bool CDX9KelGameSaver::LoadSave(const char* name, bool system) {
    if (!name || !m_pGameMap || !m_pSaveData) return false;
    GameSaveHeader header;
    GameSaveData staged;
    if (!ReadSaveFile(name, system, header, staged)) return false;
    ScenarioSaveRecord& scenario = m_pScenario ? *m_pScenario : m_DefaultScenario;
    // Only a scenario side of 1 or 2 must match; any other scenario side accepts a save of any
    // side.
    if ((scenario.m_iPlayerSide == 1 || scenario.m_iPlayerSide == 2) && scenario.m_iPlayerSide != staged.m_iPlayerSide) {
        g_Log.Write(-1, "Error : CDX9KelGameSaver::LoadSave : the save's player side %d is not the scenario's %d : %s\n",
                    staged.m_iPlayerSide, scenario.m_iPlayerSide, name);
        return false;
    }
    // From here on the save is known good and replaces the running game.
    const bool mapChanged = m_pGameMap->GetMapName() != header.m_szMapName;
    // The counters and lost units move into the scenario; the player side goes to the map instead,
    // below.
    scenario.m_uAILossCounter = staged.m_uAILoss;
    scenario.m_uPlayerScoreTotal = staged.m_uPlayerScore;
    scenario.m_uPlayerLossCounter = staged.m_uPlayerLoss;
    scenario.m_uAIScoreTotal = staged.m_uAIScore;
    scenario.m_stdvLostPlayerUnits = staged.m_stdvLostPlayerUnits;
    scenario.m_stdvLostAIUnits = staged.m_stdvLostAIUnits;
    m_pGameMap->ClearMap(mapChanged);
    m_pSaveData->Clear();
    *m_pSaveData = std::move(staged);
    m_pGameMap->SetPlayerSide(m_pSaveData->m_iPlayerSide);
    // When the map rejects the data, false is returned after the map was cleared and the scenario
    // counters were replaced.
    if (!m_pGameMap->LoadFromSave(*m_pSaveData, mapChanged)) return false;
    // A save with the running game's values goes on where it was made; one
    // without starts its turn afresh, as saves always did.
    if (m_pSaveData->m_bHasRunState && !m_pGameMap->SetRunState(m_pSaveData->m_RunState))
        g_Log.Write(-1, "Error : CDX9KelGameSaver::LoadSave : the run state does not fit the map : %s\n", name);
    return true;
}

void CDX9KelGameSaver::ReadSaveHeader(const char* name, GameSaveHeader* header, bool system) {
    if (!header) return;
    // Cleared first, so every early return leaves an empty header, including when no map is set.
    header->Clear();
    if (!name || !*name || !m_pGameMap || !IsSaveNameAllowed(name)) return;
    FILE* f = Platform::OpenFile(SavePath(name, system), "rb");
    if (!f) return;
    // Only the first kSaveHeaderBytes are read; a shorter file hands fewer bytes to
    // ReadSaveHeaderBytes.
    std::string bytes(kSaveHeaderBytes, '\0');
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(n);
    ReadSaveHeaderBytes(bytes, *header);
}

bool CDX9KelGameSaver::UpdateSaveList() {
    m_stdvSaveNames.clear();
    PrepareFolders();
    const std::string pattern = m_strDocuments + kSavesFolder + "*." + m_szExtension;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // No matching file is not an error: the list stays empty and true is returned.
    if (search == INVALID_HANDLE_VALUE) return true;
    // The extension plus its dot: "game1.wxsave" is 12 characters, less 7 leaves the stem "game1".
    const std::size_t extension = std::strlen(m_szExtension) + 1;
    std::vector<std::pair<std::uint64_t, std::string>> saves;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string stem = found.cFileName;
        // A file named only ".wxsave" leaves no stem and is skipped.
        if (stem.size() <= extension) continue;
        stem.resize(stem.size() - extension);
        // Only names a save could have been written under are offered.
        if (!IsSaveNameAllowed(stem.c_str())) continue;
        const FILETIME& t = found.ftLastWriteTime;
        // The two halves of the last write time join into one 64-bit value for ordering.
        saves.emplace_back((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime, stem);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The newest save first, so the load and save dialogs open on the last
    // game saved; saves of the same time keep the search's order by name.
    std::stable_sort(saves.begin(), saves.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& save : saves) m_stdvSaveNames.push_back(std::move(save.second));
    return true;
}

} // namespace VornaCampaign
