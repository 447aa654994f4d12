/*
 * Splits the command line into leading storage options and a command with its operands, checks
 * both, then opens the storage and runs that one command on it. `RunAdmin` does the checking, and
 * `Run` relies on it: it reads the first operand without testing that there is one. A
 * `StorageError` thrown on the way comes back to `RunAdmin`, which turns it into a message and an
 * exit status.
 */
#include "server/Admin.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/net/Base64.h"
#include "server/Requests.h"
#include "server/ServerOptions.h"
#include "server/Storage.h"

namespace orbit::server {

namespace {

// `AdminUsage` writes this number out as "(100)", so the two change together.
constexpr int kDefaultRows = 100;

// The replay is raw bytes, which a JSON string cannot hold as they are, hence Base64.
nlohmann::json ExportJson(const DeviceData& data) {
    nlohmann::json runs = nlohmann::json::array();
    for (const StoredRun& r : data.runs)
        runs.push_back({{"id", r.id},
                        {"state", r.state},
                        {"reason", r.reason},
                        {"claim", r.claim},
                        {"score", r.score},
                        {"replay", Base64(r.replay)}});
    nlohmann::json boards = nlohmann::json::array();
    for (const auto& [board, row] : data.rows)
        boards.push_back({{"board", board}, {"rank", row.rank}, {"score", row.score}});
    return {{"device", data.device.id},
            {"name", data.device.name},
            {"public_key", data.device.publicKey},
            {"banned", data.device.banned},
            {"runs", runs},
            {"boards", boards}};
}

int Run(Storage& storage, const std::string& command, const std::vector<std::string>& operands,
        std::ostream& out, std::ostream& err) {
    // Turns a storage call's yes or no into the exit status, naming the first operand when nothing
    // was found.
    const auto found = [&](bool done, const std::string& what) {
        if (!done)
            err << "orbit-rush-server admin: no " << what << " \"" << operands[0] << "\"\n";
        return done ? 0 : 1;
    };
    if (command == "board") {
        // A name that is no board's is a wrong command line (2), not something looked for and
        // missed (1), so this does not go through `found`.
        const Parsed<BoardQuery> query = ParseBoardQuery(operands[0], {}, {});
        if (!query.value) {
            err << "orbit-rush-server admin: no board is called \"" << operands[0] << "\"\n";
            return 2;
        }
        int limit = kDefaultRows;
        if (operands.size() == 2 && !(limit = std::atoi(operands[1].c_str()))) {
            err << "orbit-rush-server admin: board takes a number of rows, 1 and up\n";
            return 2;
        }
        out << "rank\tscore\tdevice\trun\tname\n";
        // The best run is asked for row by row, so 100 rows make 100 further storage calls. It
        // gives the id that remove-run takes.
        for (const BoardRow& row : storage.Top(operands[0], limit))
            out << row.rank << "\t" << row.score << "\t" << row.device << "\t"
                << storage.BestRunOf(operands[0], row.device) << "\t" << row.name << "\n";
        return 0;
    }
    if (command == "remove-run")
        return found(storage.RemoveRun(operands[0]), "run");
    if (command == "ban")
        return found(storage.BanDevice(operands[0]), "device");
    if (command == "delete-device")
        return found(storage.DeleteDevice(operands[0]), "device");
    if (command == "export-device") {
        const std::optional<DeviceData> data = storage.ExportDevice(operands[0]);
        if (data)
            out << ExportJson(*data).dump(2) << "\n";
        return found(data.has_value(), "device");
    }
    // Whatever has no branch above lands here, so a command new to `kOperands` needs its own
    // branch before this line.
    storage.Backup(operands[0]);
    return 0;
}

}  // namespace

std::string AdminUsage() {
    return "usage: orbit-rush-server admin [storage options] COMMAND\n"
           "  the storage options as the server's: --config, --db, --redis,\n"
           "  --redis-password-file, --allow-volatile-redis (and ORBIT_RUSH_SERVER_*)\n"
           "commands:\n"
           "  board BOARD [ROWS]     the top rows (100): rank, score, device, run and name\n"
           "  remove-run RUN         remove a run and its replay, off every board it is on\n"
           "  ban DEVICE             take its rows off every board; its runs are refused\n"
           "                         with \"banned\" from now on\n"
           "  delete-device DEVICE   remove the device and every run and row of it\n"
           "  export-device DEVICE   all that is stored of the device, as JSON\n"
           "  backup FILE            a consistent copy of the SQLite file, taken while the\n"
           "                         server runs\n";
}

int RunAdmin(const std::vector<std::string>& args,
             const std::map<std::string, std::string>& environment, std::ostream& out,
             std::ostream& err) {
    // The least and the most operands of each command. The least must stay 1 or more, since `Run`
    // reads `operands[0]`.
    static const std::map<std::string, std::pair<size_t, size_t>> kOperands{
        {"board", {1, 2}},         {"remove-run", {1, 1}},    {"ban", {1, 1}},
        {"delete-device", {1, 1}}, {"export-device", {1, 1}}, {"backup", {1, 1}}};
    size_t at = 0;
    std::vector<std::string> storageArgs;
    // An option other than these two flags takes the next argument with it, whatever that is:
    // "--db runs.db board all" leaves `at` at 2, on "board". A new option without a value must be
    // named here, or it swallows the command.
    while (at < args.size() && args[at].starts_with("-")) {
        storageArgs.push_back(args[at++]);
        if (storageArgs.back() != "--allow-volatile-redis" && storageArgs.back() != "--help" &&
            at < args.size())
            storageArgs.push_back(args[at++]);
    }
    std::string error;
    const auto options = ParseServerOptions(storageArgs, environment, error);
    if (!options) {
        err << "orbit-rush-server admin: " << error << "\n" << AdminUsage();
        return 2;
    }
    // Comes before the command is looked up, so "--help" with no command prints the usage to `out`
    // and succeeds.
    if (options->help) {
        out << AdminUsage();
        return 0;
    }
    // `end()` stands for a missing command as well as an unknown one; the message below tells them
    // apart by `at`.
    const auto command = at < args.size() ? kOperands.find(args[at]) : kOperands.end();
    // With no command `at + 1` would lie past the end, so it is held to the size and the operands
    // are empty.
    const std::vector<std::string> operands(args.begin() + std::min(at + 1, args.size()),
                                            args.end());
    if (command == kOperands.end() || operands.size() < command->second.first ||
        operands.size() > command->second.second) {
        err << "orbit-rush-server admin: "
            << (at < args.size() ? "wrong use of \"" + args[at] + "\"" : "no command") << "\n"
            << AdminUsage();
        return 2;
    }
    const std::optional<StorageTarget> target = StorageTargetOf(*options, error);
    if (!target) {
        err << "orbit-rush-server admin: " << error << "\n";
        return 1;
    }
    // Opened only now, so a wrong command line touches no storage. The catch covers the opening
    // and the command alike.
    try {
        const std::unique_ptr<Storage> storage = OpenStorage(*target);
        return Run(*storage, command->first, operands, out, err);
    } catch (const StorageError& e) {
        err << "orbit-rush-server admin: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace orbit::server
