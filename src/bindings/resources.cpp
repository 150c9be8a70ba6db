// Script interface of the virtual file system and its updater (g_resources): each row is bound on
// the object that owns the member, the resource manager or the updater.
#include <set>
#include <string>

#include "resources/resourcemanager.h"
#include "resources/updater.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

namespace {

// Scripts name the download, the destination and the decompression only; a digest is the native
// updater's business.
bool writeDownloadedFile(const std::string& download, const std::string& destination, bool decompress)
{
    // Naming three arguments here fixes what a script can pass. Binding the member's address
    // instead would bring its full parameter list into the script interface. The bool goes back to
    // the script unchanged, so the caller has to check it for failure.
    return g_updater.writeDownloadedFile(download, destination, decompress);
}

// The same three arguments as writeDownloadedFile, passed to the updater's work directory method.
// The two signatures are identical, so the compiler would not notice if the targets were swapped.
bool writeDownloadedFileToWorkDir(const std::string& download, const std::string& destination, bool decompress)
{
    return g_updater.writeDownloadedFileToWorkDir(download, destination, decompress);
}

// Scripts hand over the set of paths; the form with digests is for native callers.
void updateFiles(const std::set<std::string>& paths)
{
    // The set type of the argument picks the updater's overload. A set also drops repeated paths
    // and sorts the rest: "b", "a", "b" reaches the updater as "a", "b", so the order in which a
    // script listed its files is lost.
    g_updater.updateFiles(paths);
}

// Returns nothing, so a script learns no result from the call itself.
void updateExecutable(const std::string& fileName)
{
    // Only the file name is passed on, which keeps the script's call to one argument whatever else
    // the updater's method accepts.
    g_updater.updateExecutable(fileName);
}

} // namespace

// Scripts see one table, but two native objects answer it. Each singleton row must pair a member
// with the object of its own class: Updater members go with updater, ResourceManager members with
// resources. The rows of the two are mixed, so look at the last argument when adding one beside
// another.
void frameworkbindings::registerResources()
{
    constexpr std::string_view t = "g_resources";
    ResourceManager* const resources = &g_resources;
    Updater* const updater = &g_updater;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "addSearchPath", &ResourceManager::addSearchPath, resources);
    g_lua.bindScriptSingletonMethod(t, "setupUserWriteDir", &ResourceManager::setupUserWriteDir, resources);
    g_lua.bindScriptSingletonMethod(t, "setWriteDir", &ResourceManager::setWriteDir, resources);
    g_lua.bindScriptSingletonMethod(t, "removeSearchPath", &ResourceManager::removeSearchPath, resources);
    g_lua.bindScriptSingletonMethod(t, "fileExists", &ResourceManager::fileExists, resources);
    g_lua.bindScriptSingletonMethod(t, "fileExistsInWorkDir", &ResourceManager::fileExistsInWorkDir, resources);
    g_lua.bindScriptSingletonMethod(t, "directoryExists", &ResourceManager::directoryExists, resources);
    g_lua.bindScriptSingletonMethod(t, "makeDir", &ResourceManager::makeDir, resources);
    g_lua.bindScriptSingletonMethod(t, "deleteFile", &ResourceManager::deleteFile, resources);
    g_lua.bindScriptSingletonMethod(t, "searchAndAddPackages", &ResourceManager::searchAndAddPackages, resources);
    g_lua.bindScriptSingletonMethod(t, "getRealDir", &ResourceManager::getRealDir, resources);
    g_lua.bindScriptSingletonMethod(t, "getRealPath", &ResourceManager::getRealPath, resources);
    g_lua.bindScriptSingletonMethod(t, "readFileContents", &ResourceManager::readFileContents, resources);
    g_lua.bindScriptSingletonMethod(t, "readFileContentsFromWorkDir", &ResourceManager::readFileContentsFromWorkDir,
                                    resources);
    // Bound without an object, like isFileType and guessFilePath further down, since these are
    // called as plain functions. If one of them came to need the manager's state and stopped being
    // static, its row would have to change to the singleton form with resources as the object.
    g_lua.bindGlobalTableFunction(t, "getFileName", luabinder::bind_fun(&ResourceManager::getFileName));
    g_lua.bindScriptSingletonMethod(t, "resolvePath", &ResourceManager::resolvePath, resources);
    // Checksums and digests are answered by the updater although they sit between rows of the
    // resource manager.
    g_lua.bindScriptSingletonMethod(t, "fileChecksum", &Updater::fileChecksum, updater);
    g_lua.bindScriptSingletonMethod(t, "fileSha256", &Updater::fileSha256, updater);
    g_lua.bindScriptSingletonMethod(t, "fileSha256InWorkDir", &Updater::fileSha256InWorkDir, updater);
    g_lua.bindScriptSingletonMethod(t, "getWorkDir", &ResourceManager::getWorkDir, resources);
    g_lua.bindScriptSingletonMethod(t, "getUserDir", &ResourceManager::getUserDir, resources);
    g_lua.bindScriptSingletonMethod(t, "getWriteDir", &ResourceManager::getWriteDir, resources);
    g_lua.bindScriptSingletonMethod(t, "selfChecksum", &Updater::selfChecksum, updater);
    g_lua.bindScriptSingletonMethod(t, "getSearchPaths", &ResourceManager::getSearchPaths, resources);
    g_lua.bindScriptSingletonMethod(t, "listDirectoryFiles", &ResourceManager::listDirectoryFiles, resources);
    g_lua.bindScriptSingletonMethod(t, "getDirectoryFiles", &ResourceManager::getDirectoryFiles, resources);
    g_lua.bindScriptSingletonMethod(t, "writeFileContents", &ResourceManager::writeFileContents, resources);
    g_lua.bindGlobalTableFunction(t, "isFileType", luabinder::bind_fun(&ResourceManager::isFileType));
    g_lua.bindScriptSingletonMethod(t, "writeFileContentsToWorkDir", &ResourceManager::writeFileContentsToWorkDir,
                                    resources);
    g_lua.bindGlobalTableFunction(t, "guessFilePath", luabinder::bind_fun(&ResourceManager::guessFilePath));
    g_lua.bindScriptSingletonMethod(t, "getFileTime", &ResourceManager::getFileTime, resources);
    // This row and the next bind the local three-argument functions, not the Updater members of
    // the same names.
    g_lua.bindGlobalTableFunction(t, "writeDownloadedFile", luabinder::bind_fun(&writeDownloadedFile));
    g_lua.bindGlobalTableFunction(t, "writeDownloadedFileToWorkDir", luabinder::bind_fun(&writeDownloadedFileToWorkDir));
    // The extracting calls are bound straight to the updater, unlike the two writes above, so a
    // parameter added to one of these members becomes part of what scripts must deal with.
    g_lua.bindScriptSingletonMethod(t, "extractDownloadedArchive", &Updater::extractDownloadedArchive, updater);
    g_lua.bindScriptSingletonMethod(t, "extractDownloadedArchiveToWorkDir", &Updater::extractDownloadedArchiveToWorkDir,
                                    updater);
    g_lua.bindScriptSingletonMethod(t, "extractDownloadedZip", &Updater::extractDownloadedZip, updater);
    g_lua.bindScriptSingletonMethod(t, "filesChecksums", &Updater::filesChecksums, updater);
    // Goes through the local function because the updater's method is overloaded and its bare
    // address would be ambiguous. The local one has a single signature, which also settles that
    // scripts pass a set of paths.
    g_lua.bindGlobalTableFunction(t, "updateFiles", luabinder::bind_fun(&updateFiles));
    g_lua.bindGlobalTableFunction(t, "updateExecutable", luabinder::bind_fun(&updateExecutable));
    g_lua.bindScriptSingletonMethod(t, "createArchive", &Updater::createArchive, updater);
    g_lua.bindScriptSingletonMethod(t, "decompressArchive", &Updater::decompressArchive, updater);
}
