/*
 * Reads and writes landmark configuration files without a dialog. SaveConfigsFile accepts only vek
 * or QMX names; ReadConfigsFile throws EvekException when a file yields no configurations or a
 * landmark count unlike the data's. The reader's non-fatal messages go to the progress object, so
 * the read can run inside a step's run.
 */
#include "app/configfiles.h"

#include "app/userinterface.h"
#include "app/version.h"
#include "fileio/filenames.h"
#include "fileio/vekreader.h"
#include "fileio/vekwriter.h"
#include "model/exception.h"
#include "model/progress.h"
#include "model/specimen.h"

#include <filesystem>
#include <vector>

namespace vek {

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // "data/t.vek" gives "data/"; a bare name gives "".
    return folder.empty() ? std::string() : folder + '/';
}

bool SaveConfigsFile(TUserInterface& ui, const TdataList& list, int nLM, const std::string& fileName, TAlignedKind kind)
{
    const std::string ext = UpperExtension(fileName);
    if (ext != ".VEK" && ext != ".QMX") {
        ui.ErrorMessage("Unsupported file type");
        return false;
    }
    std::vector<const TSpecimen*> configs;
    for (const auto& s : list)
        configs.push_back(s.get());
    // Only reached with an accepted extension; a false return means nothing was written.
    SaveAlignedData(configs, nLM, fileName, kind, kProgVersion);
    return true;
}

TConfigsFile ReadConfigsFile(
    const std::string& fileName, int nLM, const std::string& what, char decimal, TProgress& progress)
{
    TConfigsFile file;
    file.fileName = fileName;
    int fileLM = 0;
    TReadMeans means;
    TReadContext read;
    // The hook captures progress by reference, so it is valid only during this call.
    read.errorBox = [&progress](const std::string& text) { progress.message(text); };
    read.decimal = decimal;
    ReadDataFile(file.fileName, file.configs, fileLM, file.count, means, read);
    // The reader's stop reason is used only when no list was produced.
    if (!file.configs && !means.stopReason.empty())
        throw EvekException(means.stopReason);
    if (!file.configs || file.configs->empty())
        throw EvekException("No target configuration in " + file.fileName);
    // A target of 10 landmarks against data of 12 is refused with both counts in the message.
    if (fileLM != nLM)
        throw EvekException("Number of landmarks in " + what + " (" + std::to_string(fileLM)
            + ")\nnot same as in data (" + std::to_string(nLM) + ").");
    return file;
}

} // namespace vek
