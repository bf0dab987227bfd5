#!/usr/bin/env bash
# Takes a picture of every screen and dialog of both programs through the
# headless drivers, into one folder (default build/screens), at 1024 x 768.
# The games' logs and saves go to a scratch folder, never beside the programs.
# usage: scripts/screens.sh [OUTPUT FOLDER]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-build/screens}")
bin="$root/build/bin"
if [[ ! -x "$bin/battlesim" || ! -x "$bin/campaignsim" ]]; then
  bash scripts/build.sh build -DVORNA_TESTS=ON >/dev/null || exit 1
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
failed=0

# Runs a driver from the program folder; its output goes to the work folder.
sim() {
  local name=$1; shift
  if ! (cd "$bin" && timeout 900 "$@") >"$work/$name.txt" 2>&1; then
    echo "screens: $name failed (see below)" >&2
    tail -5 "$work/$name.txt" >&2
    failed=1
  fi
}

# The same for a run that ends short of its goal on purpose (a harbour
# visit whose boxes are cancelled): only its pictures count.
sim_pictures() {
  local name=$1; shift
  (cd "$bin" && timeout 900 "$@") >"$work/$name.txt" 2>&1 || true
}

# --- seabattle: the menus -------------------------------------------------
frames() {  # name frames script-lines...
  local name=$1 n=$2; shift 2
  printf '%s\n' "$@" >"$work/$name.script"
  sim "$name" ./battlesim frames --frames "$n" --script "$work/$name.script" \
    --shot "$out/seabattle_$name.png" --at "$n" --out "$work/$name/"
}
frames main_menu 30 "# the menu as it starts"
frames main_menu_help 40 "5 press main_menu Help"
frames main_menu_info 40 "5 press main_menu InfoCheck"
frames options 40 "5 press main_menu Options"
frames controls 40 "5 press main_menu Controls"
# The load screen with two saves, the first one chosen.
sim savegame1 ./battlesim savegame demo_scenario.scnrxml --at harbour --save "In harbour" --out "$work/load_game/"
sim savegame2 ./battlesim savegame demo_scenario.scnrxml --at 60 --save "First battle" --out "$work/load_game/"
frames load_game 60 "5 press main_menu Load" "30 click 274 245"
frames duel_menu 120 "5 press main_menu Duel"
frames duel_red_fleet 160 "5 press main_menu Duel" "100 press duel_menu RedFleet"
# A duel bought in its shops: the warning before anything is bought, the
# buying screen after the purchases, the results screen after two minutes
# of battle and the duel's end screen.
sim duel ./battlesim duel demo_duel_watched.duelxml --buy "h1=0,0;h2=1;c1=1,1" --limit-s 120 \
  --pictures "$work" --out "$work/duel/"
for f in duel_warning duel_buy duel_results duel_end; do
  if [[ -e "$work/$f.png" ]]; then cp "$work/$f.png" "$out/seabattle_$f.png"; else echo "screens: no $f picture" >&2; failed=1; fi
done

# --- seabattle: the harbour, its boxes and the columns screen --------------
cat >"$work/harbour.script" <<'EOF'
10 press harbour_game_menu Help
30 press harbour_game_menu Help
40 press harbour_game_ship_properties Buy
60 press harbour_game_by_ship Cancel
80 press harbour_game_player_ships Ship_Blue_Cruiser_1
100 press harbour_game_ship_properties Sell
120 press harbour_game_sell_ship Cancel
140 press harbour_game_menu Next
160 press harbour_columns_menu Help
180 press harbour_columns_menu Help
190 press harbour_columns_work Column1Add
210 press harbour_columns_menu Next
EOF
sim_pictures harbour ./battlesim harbour demo_scenario.scnrxml --script "$work/harbour.script" \
  --damage "Blue Cruiser 1=40" --frames 240 --out "$work/harbour/" \
  --shots "8:$out/seabattle_harbour.png,20:$out/seabattle_harbour_help.png,50:$out/seabattle_harbour_buy_box.png,90:$out/seabattle_harbour_own_ship.png,110:$out/seabattle_harbour_sell_box.png,150:$out/seabattle_columns.png,170:$out/seabattle_columns_help.png,200:$out/seabattle_columns_added.png,230:$out/seabattle_columns_fight_box.png"
printf '10 press harbour_game_menu Next\n' >"$work/let.script"
sim_pictures let_mission ./battlesim harbour demo_scenario.scnrxml --script "$work/let.script" \
  --damage "Blue Cruiser 1=60,Blue Cruiser 2=60,Blue Ram=60" --frames 40 --out "$work/let/" \
  --shots "30:$out/seabattle_harbour_let_mission_box.png"

# --- seabattle: the harbour's menu and its save screen with two saves in
# the list, a save of the list chosen and Save pressed (the question before
# a save is written over).
cat >"$work/harbour_save.script" <<'EOF'
40 press harbour_game_menu Menu
110 press harbour_menu HarbourMenuSave
180 click 300 244
200 press HarbourSaveDialog SaveButton
EOF
sim_pictures harbour_save ./battlesim harbour demo_scenario.scnrxml --script "$work/harbour_save.script" \
  --frames 240 --out "$work/load_game/" \
  --shots "90:$out/seabattle_harbour_menu.png,160:$out/seabattle_save_game_harbour.png,235:$out/seabattle_save_game_harbour_check.png"

# --- seabattle: the battle under the HUD, its popups and the pause menu ----
cat >"$work/battle.script" <<'EOF'
5 key down 2
6 key up 2
10 key down UP
11 key up UP
EOF
sim battle_hud ./battlesim battle demo_human.btlmapxml --script "$work/battle.script" --frames 200 \
  --shot "$out/seabattle_battle_hud.png" --out "$work/battle/"
# The cursor on the column's second ship after a click on it (it takes the
# command: the movement panel says the column follows its leader, and the
# ship's card stands by the cursor), on an enemy ship (its card with the hit
# chance), and the log box when the battle's time is up.
cp "$work/battle.script" "$work/battle_own.script"
printf '185 click 462 412\n' >>"$work/battle_own.script"
sim battle_own ./battlesim battle demo_human.btlmapxml --script "$work/battle_own.script" --frames 200 \
  --shot "$out/seabattle_battle_hud_own_ship.png" --out "$work/battle_own/"
cp "$work/battle.script" "$work/battle_enemy.script"
printf '185 click 758 207\n' >>"$work/battle_enemy.script"
sim battle_enemy ./battlesim battle demo_human.btlmapxml --script "$work/battle_enemy.script" --frames 200 \
  --shot "$out/seabattle_battle_hud_enemy_ship.png" --out "$work/battle_enemy/"
sim battle_log ./battlesim battle demo_human.btlmapxml --script "$work/battle.script" --minutes 1 --frames 3150 \
  --shot "$out/seabattle_battle_hud_log.png" --out "$work/battle_log/"
# The pause menu's Save: the battle's save screen with the saves above.
printf '40 press battle_game_menu MenuButton\n100 press battle_menu BattleMenuSave\n' >"$work/battle_save.script"
sim battle_save ./battlesim battle demo_human.btlmapxml --script "$work/battle_save.script" --frames 140 \
  --shot "$out/seabattle_save_game.png" --out "$work/load_game/"
# (the pause menu is pictured by the whole scenario played below)

# --- seabattle: one of each screen of a whole scenario played from the menu
mkdir -p "$work/play_pictures"
sim play ./battlesim play --minutes 2 --rounds 1 --pictures "$work/play_pictures" --out "$work/play/"
for f in "$work"/play_pictures/*.png; do
  [[ -e "$f" ]] && cp "$f" "$out/seabattle_play_$(basename "$f")"
done

# --- campaign: the start screens and the menu -------------------------------
# campaignsim keeps its log in its program folder: it runs from a folder of
# its own with the demo data linked in.
camp="$work/campaign"
mkdir -p "$camp/shots"
ln "$bin/campaignsim" "$camp/campaignsim" 2>/dev/null || cp "$bin/campaignsim" "$camp/campaignsim"
for e in "$bin"/*; do
  name=$(basename "$e")
  case "$name" in *.log|Saves|Screenshots|*.ini) continue ;; esac
  [[ -f "$e" && -x "$e" ]] && continue
  ln -s "$e" "$camp/$name"
done
cp "$bin"/*.ini "$camp/"
printf '[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n' >"$camp/engine.ini"
camp_sim() {
  local name=$1; shift
  if ! (cd "$camp" && timeout 900 ./campaignsim "$@" --data-home "$work/documents") >"$work/$name.txt" 2>&1; then
    echo "screens: $name failed" >&2
    tail -5 "$work/$name.txt" >&2
    failed=1
  fi
}
# The logo, the menu, the information screen and the load screen (its list
# filled by the driver), by clicks.
camp_sim campaign_screens screens --script "$root/tests/drivers/campaignsim/scripts/demo_menu.txt" --out "$camp/shots"
for f in "$camp"/shots/*.png; do
  [[ -e "$f" ]] && cp "$f" "$out/campaign_$(basename "$f")"
done
# --- campaign: the scenario screen, then a tour of the first map's screen by
# clicks: the chart with a unit's hint and card, the map's menu and the save
# dialog (empty, a name typed, after Save, opened again); the run ends after
# the tour, short of the campaign's end.
mkdir -p "$camp/tour" "$work/documents"
(cd "$camp" && timeout 900 ./campaignsim campaign demo_campaign.xml --data-home "$work/documents" \
  --pictures "$camp/tour" --max-frames 3000) >"$work/campaign_tour.txt" 2>&1
for f in scenario_1 map chart chart_hint unit_card chart_enemy_hint map_menu save_dialog save_typed save_done save_list \
  enemy_phase round_result; do
  if [[ -e "$camp/tour/$f.png" ]]; then cp "$camp/tour/$f.png" "$out/campaign_$f.png"
  else echo "screens: no campaign $f picture" >&2; tail -5 "$work/campaign_tour.txt" >&2; failed=1; fi
done
# --- campaign: the whole scenario played by the computer for both sides, one
# round a map: each map's end notice and the score screen.
mkdir -p "$camp/end"
camp_sim campaign_end campaign demo_campaign.xml --ai-vs-ai --rounds 1 --end-pictures "$camp/end"
for f in map_end_1 map_end_2 score; do
  if [[ -e "$camp/end/$f.png" ]]; then cp "$camp/end/$f.png" "$out/campaign_$f.png"
  else echo "screens: no campaign $f picture" >&2; failed=1; fi
done
# --- campaign: the map screen of each demo map
for map in demo_strait demo_cape; do
  camp_sim "campaign_$map" map "$map.map" --frames 60 --shot "$out/campaign_map_$map.png"
done

ls "$out"
exit $failed
