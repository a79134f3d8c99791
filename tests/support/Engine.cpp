/*
 * Runs the engine against a temporary database and exchange tree. SetUp roots the tree at "mdfe/"
 * in the database's temp dir, then makes and connects a monitor over the scripted window. The
 * helpers write result files into a company's Retorno folder and backdate them, find which folder
 * holds a file, and run one company pass over it.
 */
#include "tests/support/Engine.h"

#include <chrono>
#include <filesystem>

#include "processors/Pastas.h"

namespace velmora::test {

namespace fs = std::filesystem;

void EngineTest::SetUp() {
    root_ = db.Dir().str() + "mdfe/";
    fs::create_directories(root_);
    db.SetRootFolder(root_);
    m = std::make_unique<Monitor>(ui);
    m->ConectaBanco(db.Location());
}

// Releases the monitor here, while the database it was connected to still exists.
void EngineTest::TearDown() { m.reset(); }

std::string EngineTest::DropFresh(const std::string& cnpj, const std::string& name, const std::string& content) {
    CriaPastas(root_, cnpj);
    db.Dir().Write("mdfe/" + cnpj + "/Retorno/" + name, content);
    return name;
}

std::string EngineTest::Drop(const std::string& cnpj, const std::string& name, const std::string& content) {
    DropFresh(cnpj, name, content);
    // Backdated a minute so the pass takes the file as finished by the transmitter; DropFresh
    // keeps the current time.
    fs::last_write_time(Retorno(cnpj) + name, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    return name;
}

void EngineTest::Settle(const std::string& cnpj) const {
    for (const auto& entry : fs::directory_iterator(Retorno(cnpj)))
        if (entry.is_regular_file())
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(1));
}

std::string EngineTest::WhereIs(const std::string& cnpj, const std::string& name) const {
    std::string found;
    int count = 0;
    for (const char* sub : {"Retorno", "Retorno/OK", "Erro"}) {
        if (fs::is_regular_file(fs::path(Folder(cnpj, sub)) / name)) {
            found = fs::path(sub).filename().string();
            ++count;
        }
    }
    // Checking all three folders instead of stopping at the first match lets a file left in two of
    // them show as "many".
    return count > 1 ? "many" : found;
}

void EngineTest::RunPass(const std::string& cnpj) {
    // The company's folders are made before each pass, so a test that removed them still gets a
    // pass over the tree.
    CriaPastas(root_, cnpj);
    m->ProcessaPastaRetorno(root_, CompanyOf(cnpj));
}

Company EngineTest::CompanyOf(const std::string& cnpj) {
    const auto id = db.Value("select id_pessoa from cad_pessoa where no_cnpj_cpf = '" + cnpj + "'");
    // A CNPJ with no row gives a company with a value-initialized id rather than an error.
    return id ? Company{{std::stoi(*id)}, cnpj} : Company{{}, cnpj};
}

}   // namespace velmora::test
