/*
 * Plays the bot on the scene's templates and turns the runs into a table of figures. A scratch app
 * lists the templates, the caller's names narrow the list, and each pair of template and seed
 * becomes one numbered job for the worker pool. Workers send their results back as text. The
 * parent decodes each into a slot fixed by its job number and sums up a template once its last run
 * and those of the templates before it are in. An error string that is not empty stops the work,
 * and runValidator turns it into exit status 2.
 */
#include "tools/validator/Validator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/bot/StageLookup.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"
#include "tools/validator/BlankStores.h"
#include "tools/validator/ScratchApp.h"
#include "tools/validator/TemplateRun.h"
#include "tools/validator/WorkerPool.h"

namespace tools {

using game::ButtonCanvas;
using game::bot::LineSink;
using game::bot::stageOf;

namespace {

// A template to play. The flag travels with the name because it decides both how runTemplate
// stages the run and which of the profile's two targets applies.
struct Entry {
    std::string name;
    bool boss = false;
};

// Gives the part after the last slash: "bosses/ice" becomes "ice", and a name without a slash
// comes back whole.
std::string shortName(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The scene's level and boss templates, levels first.
std::vector<Entry> listed(const engine::app::Options& base, uint64_t seed, std::string& error) {
    // Stays empty on both early returns, where the error is set instead. An empty list without an
    // error means that the scene was read and lists nothing.
    std::vector<Entry> known;
    ScratchApp scratch(base, seed);
    if (!scratch.started()) {
        error = fmt::format("the scene '{}' does not load (the log says why)",
                            base.scene.empty() ? "game" : base.scene);
        return known;
    }
    // Points into the scratch app's world, so it may be used only while scratch lives. The entries
    // copy the names and can outlast it.
    ButtonCanvas* bc = stageOf(scratch.app().world());
    if (!bc) {
        error = "the game scene has no object tagged \"ButtonCanvas\" with a ButtonCanvas";
        return known;
    }
    // Empty slots in the scene's lists are skipped, here and for the bosses.
    for (const auto& t : bc->levelPrefabs)
        if (t) known.push_back({t.name, false});
    for (const auto& t : bc->bossPrefabs)
        if (t) known.push_back({t.name, true});
    // Every run is a process forked from this one: what is read here, the runs find already read.
    // The scene's templates were read and checked as it loaded; the translations come next, then
    // every sound: the runs play on a silent device, but each would read the clips it hears from
    // their files again.
    platform::Localization::instance();
    auto& clips = engine::audio::ClipRegistry::global();
    for (const std::string& name : clips.names()) clips.find(name);
    return known;
}

// Scene files parsed once for the whole validation, then as before.
class KeepScenes {
  public:
    // Switching the setting on returns what it was before, and the destructor puts that back, so
    // an early return from the validation restores it too. A copy would restore it a second time,
    // hence no copying.
    KeepScenes() : was_(engine::assets::keepSceneFiles(true)) {}
    ~KeepScenes() { engine::assets::keepSceneFiles(was_); }
    KeepScenes(const KeepScenes&) = delete;
    KeepScenes& operator=(const KeepScenes&) = delete;

  private:
    bool was_;
};

// Resolves each wanted name in three steps: the full name, then a short name that fits exactly one
// listed template, then a template that loads although the scene does not list it. No names means
// the whole list. The order asked for is kept, and a name given twice is played twice. The first
// name that fails drops the whole choice and sets the error.
std::vector<Entry> choose(const std::vector<Entry>& known, const std::vector<std::string>& wanted,
                          std::string& error) {
    if (wanted.empty()) return known;
    std::vector<Entry> chosen;
    for (const std::string& want : wanted) {
        auto exact = std::find_if(known.begin(), known.end(), [&](const Entry& e) { return e.name == want; });
        if (exact != known.end()) {
            chosen.push_back(*exact);
            continue;
        }
        // With "levels/a" and "bosses/b" listed, "b" finds the second. If "levels/b" were listed
        // as well, "b" would fit two and be refused rather than settled by list order.
        std::vector<Entry> bySuffix;
        for (const Entry& e : known)
            if (shortName(e.name) == want) bySuffix.push_back(e);
        if (bySuffix.size() == 1) {
            chosen.push_back(bySuffix.front());
            continue;
        }
        if (bySuffix.size() > 1) {
            error =
                fmt::format("the template name '{}' fits more than one template; give its folder too", want);
            return {};
        }
        try {
            // The load only tests that the template exists and can be read; its result is not
            // kept. A LoadError becomes the message that lists the known names, while other
            // exceptions pass through.
            engine::assets::loadTemplate(want);
        } catch (const engine::LoadError& e) {
            std::string list;
            for (const Entry& k : known) list += (list.empty() ? "" : ", ") + k.name;
            error = fmt::format("unknown template '{}' ({}); the game scene lists: {}", want, e.what(),
                                list.empty() ? "none" : list);
            return {};
        }
        // The scene says nothing about this template's kind, so the folder decides: "bosses/x" is
        // played as a boss, and a name that does not start with "bosses/" as a level.
        chosen.push_back({want, want.rfind("bosses/", 0) == 0});
    }
    return chosen;
}

// The share of runs the profile is meant to clear on this kind of template, 0 for none.
float targetOf(const game::bot::Profile& p, bool boss) {
    return boss ? p.bossTarget : p.levelTarget;
}

// Adds up one template's runs. It expects fresh figures, since the counters are added to, with the
// boss flag already set, since the target depends on it. The runs must be in seed order, because
// the index gives the seed.
void summarise(TemplateFigures& f, const std::vector<RunResult>& runs, const ValidateOptions& options) {
    long ballsToClear = 0;
    int stalled = 0;
    std::string failure;
    // Holds the balls of every cleared run, even those beyond the template's allowance. The median
    // and the needed allowance come from here, the mean and the maximum only from runs that count
    // as cleared.
    std::vector<int> clearedWith;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunResult& r = runs[i];
        uint64_t seed = options.seed + uint64_t(i);
        if (!r.error.empty()) {
            ++stalled;
            if (failure.empty()) failure = fmt::format("seed {}: {}", seed, r.error);
        }
        ++f.runs;
        f.allowance = std::max(f.allowance, r.allowance);
        // One entry per run, stalled ones included, so that index i stays the run with seed + i.
        f.ballsByRun.push_back(r.cleared ? r.balls : -1);
        if (r.cleared) clearedWith.push_back(r.balls);
        // Index 0 is kept for runs that did not clear, so a cleared run is counted under at least
        // one star even if it reports none.
        f.starRuns[r.cleared ? std::clamp(r.stars, 1, 3) : 0] += 1;
        // With balls to spare given, a run counts as cleared when the allowance would have done.
        if (r.cleared && (options.balls <= 0 || r.balls <= r.allowance)) {
            // With an allowance of 10 and 30 balls given, a clear with 8 balls is counted here.
            // One with 14 is not, though it still counts for the median, the stars and the needed
            // allowance.
            ++f.cleared;
            ballsToClear += r.balls;
            f.maxBalls = std::max(f.maxBalls, r.balls);
        }
    }
    if (f.cleared > 0) f.meanBalls = double(ballsToClear) / f.cleared;
    if (!clearedWith.empty()) {
        std::vector<int> sorted = clearedWith;
        std::sort(sorted.begin(), sorted.end());
        // Takes the lower middle value, so the median is a count some run really had: of 2, 3, 5
        // and 9 it is index (4 - 1) / 2 = 1, which is 3.
        f.medianBalls = sorted[(sorted.size() - 1) / 2];
    }
    // Runs that stalled are left out of the bonus figures, as they did not reach an end. The spent
    // mean is over the runs that ended, the carried mean over those of them that cleared.
    if (options.bonus >= 0) {
        long spent = 0, carried = 0;
        int ended = 0, cleared = 0;
        for (const RunResult& r : runs) {
            if (!r.error.empty()) continue;
            ++ended;
            spent += r.bonusSpent;
            f.maxBonusSpent = std::max(f.maxBonusSpent, r.bonusSpent);
            if (!r.cleared) continue;
            ++cleared;
            carried += r.carried;
            f.maxCarried = std::max(f.maxCarried, r.carried);
        }
        if (ended > 0) f.meanBonusSpent = double(spent) / ended;
        if (cleared > 0) f.meanCarried = double(carried) / cleared;
    }
    if (float target = targetOf(options.profile, f.boss); target > 0.f) {
        std::sort(clearedWith.begin(), clearedWith.end());
        // The k-th smallest count is the allowance with which k runs would have cleared. A target
        // of 0.75 over 10 runs gives 7.5, so k = 8 and the eighth smallest count is the answer.
        // With only 7 clears there is no such count and needed stays 0. A clear without a shot is
        // raised to 1, because 0 already means no answer.
        size_t k = size_t(std::ceil(double(target) * f.runs - 1e-9));
        if (k >= 1 && k <= clearedWith.size()) f.needed = std::max(1, clearedWith[k - 1]);
    }
    const float target = targetOf(options.profile, f.boss);
    // The first case that fits gives the note, so the order matters: failures come first, then the
    // missed target, then templates that are too easy. A level with no clears would also pass the
    // test for "hard", and one that clears without a shot the test for "trivial".
    if (!failure.empty() && f.cleared == 0 && stalled == f.runs)
        f.note = "did not run: " + failure;
    else if (f.cleared == 0)
        f.note = "never cleared";
    else if (target > 0.f && f.cleared < target * f.runs - 1e-6)
        f.note = fmt::format("under the {} target of {:.0f}%", options.profile.name, 100.0 * target);
    else if (f.cleared == f.runs && f.maxBalls == 0)
        f.note = "clears itself without a shot";
    else if (f.cleared == f.runs && f.maxBalls <= 1 && f.allowance > 1)
        f.note = "trivial: one ball clears it every time";
    else if (!f.boss && target <= 0.f && f.cleared * 2 < f.runs)
        f.note = "hard: cleared in under half the runs";
    else if (f.cleared == f.runs && f.maxBalls * 2 <= f.allowance)
        f.note = "generous: never needed more than half the balls";
    // Stalls are added to whatever note was chosen, as in "never cleared; stalled in 2 of 10 runs
    // (first, seed 3: ...)". The "did not run" note already carries the first failure and is left
    // alone.
    if (stalled > 0 && f.note.rfind("did not run", 0) != 0)
        f.note += fmt::format("{}stalled in {} of {} runs (first, {})", f.note.empty() ? "" : "; ", stalled,
                              f.runs, failure);
}

}  // namespace

// The seed does not affect which names are returned, so a fixed 1 serves. On failure the list is
// empty and the error is set.
std::vector<std::string> sceneTemplates(const engine::app::Options& base, std::string& error) {
    std::vector<std::string> names;
    for (const Entry& e : listed(base, 1, error)) names.push_back(e.name);
    return names;
}

// The error must be empty on entry: it is tested after each step, and text left in it would end
// the validation as if that step had failed. The timing is filled in only when the runs were made.
std::vector<TemplateFigures> validateTemplates(const engine::app::Options& base,
                                               const ValidateOptions& options, std::string& error,
                                               ValidateTiming* timing) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    if (options.runs < 1) {
        error = fmt::format("--runs needs a whole number of runs, 1 or more, not {}", options.runs);
        return {};
    }
    if (options.bonus >= 0 && options.balls > 0) {
        error = "--bonus and --balls do not go together: --balls sets what the cannon holds";
        return {};
    }
    // 0 passes this test and later stands for one worker per core.
    if (options.jobs < 0) {
        error = fmt::format("--jobs needs a whole number of workers, 1 or more, not {}", options.jobs);
        return {};
    }
    // Set up before the scene is first read, so that this reading is already kept. Both objects
    // stay in scope until the workers are done, so every fork happens while they are in force.
    KeepScenes keep;
    BlankStores blank(ScratchApp::root());
    std::vector<Entry> known = listed(base, options.seed, error);
    if (!error.empty()) return {};
    std::vector<Entry> chosen = choose(known, options.templates, error);
    if (!error.empty()) return {};
    if (chosen.empty()) {
        error = "the game scene lists no templates to validate";
        return {};
    }

    // Every (template, seed) is a job of its own, in table order; the results go back to their
    // place, so the figures do not depend on which worker finished first.
    const size_t perTemplate = size_t(options.runs);
    // Job numbers run through all seeds of one template before the next. With 3 templates and 10
    // runs there are 30 jobs, and job 23 is template 23 / 10 = 2 with run 23 % 10 = 3, which plays
    // seed 4 when the first seed is 1.
    const size_t count = chosen.size() * perTemplate;
    // The hardware count may be reported as 0 when it is unknown; the 1 keeps at least one worker.
    // The next line avoids more workers than jobs.
    int workers = options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    workers = int(std::min<size_t>(size_t(workers), count));
    std::vector<std::vector<RunResult>> results(chosen.size(), std::vector<RunResult>(perTemplate));
    // Runs still outstanding per template; a template may be summed up only when its count reaches
    // 0.
    std::vector<size_t> left(chosen.size(), perTemplate);
    std::vector<TemplateFigures> out(chosen.size());
    size_t reported = 0;
    double workerSeconds = 0.0, cpuSeconds = 0.0;
    LineSink progress =
        options.progress ? options.progress : [](const std::string& s) { std::cerr << s << std::endl; };

    // Called in the forked worker. What it changes in memory stays in that process, so the
    // returned text is the only way a result reaches the parent.
    auto work = [&](size_t job) {
        const Entry& e = chosen[job / perTemplate];
        uint64_t seed = options.seed + uint64_t(job % perTemplate);
        if (options.beforeRun) options.beforeRun(e.name, seed);
        return encodeRun(
            runTemplate(base, e.name, e.boss, seed, options.profile, options.balls, options.bonus));
    };
    // Called in the parent, one job at a time as they end, so the shared tables need no lock.
    auto done = [&](size_t job, JobOutcome o) {
        size_t t = job / perTemplate, i = job % perTemplate;
        workerSeconds += o.seconds;
        cpuSeconds += o.cpuSeconds;
        RunResult& r = results[t][i];
        // A worker that crashed or hung leaves its reason as the run's error, so summarise counts
        // it as a stall like an error the run itself reported. Only the worker's own failures go
        // into the failures list as well.
        if (!o.ok)
            r.error = o.failure;
        else if (!decodeRun(o.payload, r))
            r.error = "the worker's result cannot be read";
        if (!o.ok) out[t].failures.push_back(fmt::format("seed {}: {}", options.seed + i, o.failure));
        --left[t];
        // Progress in table order: a template is reported once it and those before it are done.
        while (reported < chosen.size() && left[reported] == 0) {
            // If the second template finishes before the first, nothing is reported yet. The first
            // one's last run then reports both, in order.
            TemplateFigures& f = out[reported];
            f.name = chosen[reported].name;
            f.boss = chosen[reported].boss;
            std::sort(f.failures.begin(), f.failures.end());
            summarise(f, results[reported], options);
            double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
            progress(fmt::format("validate: [{}/{}] {}: cleared {} of {} ({:.1f} s)", reported + 1,
                                 chosen.size(), f.name, f.cleared, f.runs, elapsed));
            ++reported;
        }
    };
    runInWorkers(count, workers, options.timeoutSeconds, work, done);

    if (timing) {
        timing->workers = workers;
        timing->runs = count;
        timing->wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        timing->workerSeconds = workerSeconds;
        timing->cpuSeconds = cpuSeconds;
    }
    return out;
}

int runValidator(const engine::app::Options& base, const ValidateOptions& options) {
    engine::LogLevel was = engine::log::stderrLevel();
    // Raises the level for the table's sake but keeps a higher one already set. The workers are
    // forked meanwhile and start with it. It is put back before the error below is logged.
    engine::log::setStderrLevel(std::max(was, engine::LogLevel::Warning));
    std::string error;
    ValidateTiming timing;
    auto figures = validateTemplates(base, options, error, &timing);
    engine::log::setStderrLevel(was);
    if (!error.empty()) {
        engine::log::error("validate: {}", error);
        return 2;
    }
    LineSink print = options.out ? options.out : [](const std::string& s) { std::cout << s << std::endl; };
    LineSink progress =
        options.progress ? options.progress : [](const std::string& s) { std::cerr << s << std::endl; };
    // Starts at the length of the heading "template", so short names do not push the columns out
    // of line.
    size_t width = 8;
    for (const auto& f : figures) width = std::max(width, f.name.size());
    const bool bonus = options.bonus >= 0;
    print(fmt::format("validate: {} runs per template, seeds {} to {}, profile {}{}{}", options.runs,
                      options.seed, options.seed + uint64_t(options.runs) - 1, options.profile.name,
                      options.balls > 0 ? fmt::format(", {} balls a run", options.balls) : "",
                      bonus ? fmt::format(", a bonus balance of {}", options.bonus) : ""));
    // With a bonus balance: what the runs spent of it and carried on, as mean / most.
    const std::string bonusHead = bonus ? fmt::format("  {:>11}  {:>9}", "bonus spent", "carried") : "";
    // Stars: the share of runs that earned one, two and three by the template's thresholds.
    print(fmt::format("{:<{}}  {:<5}  {:>4}  {:>7}  {:>14}  {:>6}  {:>9}  {:>6}  {:>14}{}  {}", "template",
                      width, "kind", "runs", "cleared", "balls to clear", "median", "allowance", "needed",
                      "stars 1/2/3 %", bonusHead, "note"));
    for (const auto& f : figures) {
        std::string balls = f.cleared ? fmt::format("{:.1f} / {}", f.meanBalls, f.maxBalls) : "-";
        std::string needed = f.needed > 0 ? std::to_string(f.needed) : "-";
        std::string bonusFigures =
            bonus ? fmt::format("  {:>11}  {:>9}",
                                fmt::format("{:.1f} / {}", f.meanBonusSpent, f.maxBonusSpent),
                                f.cleared ? fmt::format("{:.1f} / {}", f.meanCarried, f.maxCarried) : "-")
                  : "";
        // Each share is rounded by itself, so the three need not add up to the cleared percentage.
        // With balls to spare they also include clears beyond the allowance, which the cleared
        // column leaves out.
        auto share = [&f](int n) { return int(std::lround(100.0 * n / std::max(1, f.runs))); };
        std::string stars =
            fmt::format("{}/{}/{}", share(f.starRuns[1]), share(f.starRuns[2]), share(f.starRuns[3]));
        std::string median = f.cleared ? std::to_string(f.medianBalls) : "-";
        std::string line =
            fmt::format("{:<{}}  {:<5}  {:>4}  {:>6.0f}%  {:>14}  {:>6}  {:>9}  {:>6}  {:>14}{}  {}", f.name,
                        width, f.boss ? "boss" : "level", f.runs, 100.0 * f.cleared / f.runs, balls, median,
                        f.allowance, needed, stars, bonusFigures, f.note);
        // An empty note leaves the column gap at the end of the line; this trims it. The line
        // holds the template's figures, so a character other than a space is always found.
        line.erase(line.find_last_not_of(' ') + 1);
        print(line);
    }
    for (const auto& f : figures)
        for (const auto& failure : f.failures) print(fmt::format("validate: {} {}", f.name, failure));
    if (std::any_of(figures.begin(), figures.end(),
                    [](const TemplateFigures& f) { return f.cleared < f.runs; }))
        print(fmt::format(
            "validate: the runs that failed or stalled are kept in {} (TEMPLATE-seedN.rec) for --replay",
            failedRunsFolder(base).string()));
    // Times vary from run to run: they go with the progress lines, apart from the table.
    // The processor time the runs used is about what one worker alone would take.
    progress(
        fmt::format("validate: {} runs on {} worker(s) in {:.1f} s; the runs used {:.1f} s of processor "
                    "time, a speed-up of {:.1f}x over one worker",
                    timing.runs, timing.workers, timing.wallSeconds, timing.cpuSeconds,
                    timing.wallSeconds > 0.0 ? timing.cpuSeconds / timing.wallSeconds : 1.0));
    // Success means that the validation was carried out. Templates that miss their target or have
    // crashed runs show in the table, not in the exit status.
    return 0;
}

}  // namespace tools
