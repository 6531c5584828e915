// Ability records and their list, as the game reads them from assets/abilities/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "engine/core/JsonFile.h"
#include "game/abilities/AbilityAssets.h"
#include "tests/game/abilities/AbilityFixture.h"

using namespace game;

// Checks ability data from both ends: the shipped records must load and fit together, and faulty
// ones must be refused with a message that leads to the fault. The parser reports by throwing a
// LoadError, while the find functions return nothing and fill in an error text, wrapping a
// record's message in the list entry that named it. All of them read below the asset root, a
// process-wide setting that the tests must point at the right folder before loading.
TEST_F(AbilityFixture, TheShippedListNamesFourDistinctAbilitiesInPriorityOrder) {
    auto list = abilities::loadAbilityList("AllGameplayAbilities");
    ASSERT_EQ(list->Abilities.size(), 4u);
    std::vector<std::string> names;
    std::set<std::tuple<float, float, float>> colours;
    for (auto& a : list->Abilities) {
        names.push_back(a->assetName);
        ASSERT_TRUE(a->Icon) << a->assetName;
        EXPECT_GT(a->Icon->width(), 0) << a->assetName;
        // Equal colours collapse into one entry of the set, so the size of four checked below
        // means that no two abilities glow alike. Alpha is left out of the comparison.
        colours.insert({a->GlowColor.r, a->GlowColor.g, a->GlowColor.b});
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Blaster", "HeavyBall", "SpreadShot", "BounceBuddy"}));
    EXPECT_EQ(colours.size(), 4u);
    // Rarer first: a record later in the list is reached only by rolls the earlier ones refuse.
    for (size_t i = 1; i < list->Abilities.size(); ++i)
        EXPECT_LT(list->Abilities[i]->Rarity, list->Abilities[i - 1]->Rarity);
    EXPECT_EQ(list->Abilities.back()->Rarity, 0.f);  // some ability for every roll

    auto spread = abilities::loadAbility("SpreadShot");
    // This compares pointers, not fields: loading by name must return the very object the list
    // holds, so a record is not duplicated between the two ways of reaching it.
    EXPECT_EQ(spread, list->Abilities[2]);  // one shared record
    EXPECT_EQ(spread->Name, "Spread Shot");
    EXPECT_TRUE(spread->ShouldSpawnMultiple);
    EXPECT_EQ(spread->NumberOfProjectiles, 3);
    auto blaster = abilities::loadAbility("Blaster");
    ASSERT_TRUE(blaster->AlternativeProjectile);
    EXPECT_TRUE(blaster->OnlyShootAlternative);
}

TEST(AbilityRecords, BadDataNamesTheFileTheRecordAndTheField) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"Uses": "three"})", "abilities/Bad.json: object 'Bad': field 'Uses': expected a whole number"},
        {R"({"Uses": 0})", "field 'Uses': expected at least 1 use"},
        {R"({"NumberOfProjectiles": 400})",
         "field 'NumberOfProjectiles': expected a whole number from 1 to 12"},
        {R"({"GlowColor": "#zz0000"})", "field 'GlowColor'"},
        {R"({"Icon": "noSuchPicture"})", "field 'Icon': unknown texture 'noSuchPicture'"},
        {R"({"AlternativeProjectile": "abilities/none"})", "field 'AlternativeProjectile': missing template"},
        {R"({"OnlyShootAlternative": true})",
         "field 'OnlyShootAlternative': set without an AlternativeProjectile"},
        // A shot that spawned a level would drop all its obstacles in front of the cannon.
        {R"({"AlternativeProjectile": "levels/level01"})",
         "field 'AlternativeProjectile': 'levels/level01' is a level template"},
        {R"({"AlternativeProjectile": "bosses/boss01"})",
         "field 'AlternativeProjectile': 'bosses/boss01' is a level template"},
        {R"({"Name": "A", "Icon": "abilityHeavy", "Uses": 2, "ExtraForce": 1e400})",
         "abilities/Bad.json: line 1, column 64: field 'ExtraForce': the number 1e400 is out of range"},
        {R"({})", "abilities/Bad.json: object 'Bad': field 'Name': missing"},
        {R"({"Name": "A", "Uses": 2})", "field 'Icon': missing"},
        {R"({"Name": "A", "Icon": null, "Uses": 2})", "field 'Icon': missing"},
        {R"({"Name": "A", "Icon": "abilityHeavy"})", "field 'Uses': missing"},
        {R"({"Rarityy": 5})", "field 'Rarityy': an ability record has no such field"},
        {R"({"spreadOffset": [1, 2]})", "field 'spreadOffset': expected an array of 3 numbers"},
        {R"([1, 2])", "abilities/Bad.json: object 'Bad': expected a record"},
    };
    // Templates such as levels/level01 are looked up in the shipped assets, so the root must point
    // there whichever test ran before.
    engine::assets::setRoot(TUMBRELIX_ASSET_DIR);
    game::registerGameLook();
    for (auto& c : cases) {
        // Starts afresh for each case, so a faulty record that is accepted without an exception
        // fails the search below instead of matching an earlier message.
        std::string error;
        try {
            // Reading the text stands inside the try too, since some faults belong to the JSON
            // itself: 1e400 is beyond the range of a double. Its column 64, counted from one, is
            // where the number begins.
            abilities::parseAbility("Bad", engine::parseJsonText(c.json, "abilities/Bad.json"),
                                    "abilities/Bad.json");
        } catch (const engine::LoadError& e) {
            error = e.what();
        }
        // The expected text is a fragment, so it also fixes which fault is named when there are
        // several. {"Uses": 0} lacks a Name and an Icon as well, but the bad value must be
        // reported before the missing fields; {} then names Name first.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\n  gave: " << error;
    }
}

TEST(AbilityRecords, AListWithABadRecordSaysWhichEntryAndWhy) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("tumbrelix-abilities-" + std::to_string(::getpid()));
    // Clears whatever an earlier run with the same process id may have left, so that Missing.json
    // is really absent.
    fs::remove_all(root);
    fs::create_directories(root / "abilities");
    // The unnamed stream closes at the end of its statement, so the file is complete on disk
    // before anything loads it.
    std::ofstream(root / "abilities" / "Good.json")
        << R"({"Name": "Good", "Icon": "abilityHeavy", "Uses": 2})";
    // The trailing comma is not valid JSON, so this record fails while being read, before its
    // fields are looked at. Entries count from zero, which makes it Abilities[1] in the message.
    std::ofstream(root / "abilities" / "Broken.json") << R"({"Uses": 2,})";
    std::ofstream(root / "abilities" / "List.json") << R"({"Abilities": ["Good", "Broken"]})";
    std::ofstream(root / "abilities" / "Gap.json") << R"({"Abilities": ["Good", "Missing"]})";
    // The misspelt key has to be refused as unknown; ignoring it would give an empty list and hide
    // the mistake.
    std::ofstream(root / "abilities" / "Shape.json") << R"({"Abilites": []})";
    // The path exists but is a folder, so a check for existence alone would not catch it.
    fs::create_directories(root / "abilities" / "Folder.json");
    std::ofstream(root / "abilities" / "Odd.json") << R"({"Abilities": ["Good", "Folder"]})";
    engine::assets::setRoot(root);

    std::string error;
    EXPECT_FALSE(abilities::findAbilityList("List", error));
    EXPECT_NE(error.find("abilities/List.json: object 'List': field 'Abilities[1]': bad ability 'Broken' "
                         "(abilities/Broken.json: "),
              std::string::npos)
        << error;
    EXPECT_FALSE(abilities::findAbilityList("Gap", error));
    EXPECT_NE(
        error.find("field 'Abilities[1]': bad ability 'Missing' (abilities/Missing.json: no such file)"),
        std::string::npos)
        << error;
    EXPECT_FALSE(abilities::findAbilityList("Odd", error));
    EXPECT_NE(error.find("bad ability 'Folder' (abilities/Folder.json: a folder, not a file)"),
              std::string::npos)
        << error;
    EXPECT_FALSE(abilities::findAbilityList("Shape", error));
    EXPECT_NE(error.find("field 'Abilites': an ability list has no such field"), std::string::npos) << error;
    // List.json does exist one folder deeper, but the name itself must be refused, with a
    // different message from that of an absent file.
    EXPECT_FALSE(abilities::findAbility("../List", error));
    EXPECT_NE(error.find("not a valid ability asset name"), std::string::npos) << error;
    // Good was part of lists that failed, yet it must still load by itself. The error string still
    // holds text from the calls above, so success is judged by the returned record.
    auto good = abilities::findAbility("Good", error);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Uses, 2);
    EXPECT_EQ(good->assetName, "Good");

    // The root goes back before the folder is deleted, so later tests in this process do not look
    // for assets in a place that is gone.
    engine::assets::setRoot(TUMBRELIX_ASSET_DIR);
    fs::remove_all(root);
}
