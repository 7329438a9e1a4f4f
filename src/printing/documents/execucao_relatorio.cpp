/*
 * Runs the data queries of a report model and builds the report that reads them. The constructor
 * does nearly all the work in a fixed order: check the template, create the queries with their
 * values, link details to masters, open them, and assemble the report over their rows. The report
 * reads row sources owned by this object, so it must not be used after the object is gone.
 * GravaPdf and Consulta rely on a constructor that finished.
 */
#include "printing/documents/execucao_relatorio.h"

#include "core/routine_query.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/office/office_fill.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/exports.h"
#include "printing/documents/relatorio_modelo.h"

#include <QDir>
#include <QFileInfo>

namespace ne::printing {

ExecucaoRelatorio::ExecucaoRelatorio(const ModeloDocumento& modelo, const ValoresParametros& valores)
    : modelo_(modelo) {
    // Checked before any query is created, so a template in a foreign format fails without
    // touching the database.
    if (!EhModeloRelatorio(modelo.modelo))
        throw EModeloDocumento(QStringLiteral("O modelo %1 não está no formato de relatório deste sistema "
                                              "(um XML <relatorio>). Modelos de outros geradores de relatório "
                                              "não são lidos; cadastre o modelo de novo nesse formato.")
                                   .arg(modelo.descricao));
    const std::vector<ConsultaModelo> consultas = ConsultasDados(modelo);
    QString principal;
    for (const ConsultaModelo& consulta : consultas) {
        auto dados = std::make_unique<Dados>();
        dados->nome = consulta.nome;
        dados->query = ne::core::ConsultaDataBase(consulta.comandoSql);
        dados->query->setObjectName(QStringLiteral("RBqry_") + consulta.nome);
        AtribuiValores(*dados->query, valores);
        dados->fonte = std::make_unique<ne::data::DataSource>();
        dados->fonte->SetDataSet(dados->query.get());
        dados->linhas = std::make_unique<ne::report::DataSetRows>(*dados->query);
        // The first query without a master drives the report. If every query names a master, the
        // name stays empty, but then the links contain a ring or a bad name and the constructor
        // throws further down.
        if (consulta.nomeMaster.isEmpty() && principal.isEmpty())
            principal = consulta.nome;
        dados_.push_back(std::move(dados));
    }
    // A detail takes its parameters from its master's current row.
    for (const ConsultaModelo& consulta : consultas) {
        // Linking needs a second pass because a detail may be listed before its master, which
        // would not yet be found in the first. An unknown master, or a query naming itself, is
        // refused.
        if (consulta.nomeMaster.isEmpty())
            continue;
        Dados* master = Procura(consulta.nomeMaster);
        Dados* detalhe = Procura(consulta.nome);
        if (!master || master == detalhe)
            throw EModeloDocumento(QStringLiteral("A consulta %1 do modelo %2 tem uma consulta mestre inválida.")
                                       .arg(consulta.nome, modelo.descricao));
        detalhe->query->SetDataSource(master->fonte.get());
    }
    try {
        // Masters open before their details, whatever their order in the table.
        std::vector<Dados*> faltam;
        for (const auto& dados : dados_)
            faltam.push_back(dados.get());
        while (!faltam.empty()) {
            const size_t antes = faltam.size();
            // Each pass opens the queries that have no master or whose master is already active.
            // With the order C (master B), B (master A), A, the first pass opens A, the second B
            // and the third C.
            std::erase_if(faltam, [](Dados* dados) {
                ne::data::DataSource* master = dados->query->GetDataSource();
                if (master && !master->GetDataSet()->Active())
                    return false;
                dados->query->Open();
                return true;
            });
            // A pass that opens nothing would repeat forever, so it is taken as proof that the
            // remaining queries wait on one another.
            if (faltam.size() == antes)
                throw EModeloDocumento(QStringLiteral("As consultas do modelo %1 dependem umas das outras em círculo.")
                                           .arg(modelo.descricao));
        }
        relatorio_ = MontaRelatorio(modelo.modelo, modelo.descricao, principal, [this](const QString& nome) {
            Dados* dados = Procura(nome);
            return dados ? static_cast<ne::report::RowSource*>(dados->linhas.get()) : nullptr;
        });
    } catch (const ne::report::EReportError& erro) {
        throw EModeloDocumento(erro.Message());
    }
}

ExecucaoRelatorio::~ExecucaoRelatorio() {
    // Members would be destroyed only after this body, so the report is released by hand while the
    // queries it reads are still linked and whole.
    relatorio_.reset();
    // Details first: they hold links to their masters' sources.
    for (auto it = dados_.rbegin(); it != dados_.rend(); ++it)
        (*it)->query->SetDataSource(nullptr);
}

// Linear search in which the first match wins. Only the name asked for is trimmed, so " itens "
// finds a query stored as ITENS.
ExecucaoRelatorio::Dados* ExecucaoRelatorio::Procura(const QString& nome) const {
    for (const auto& dados : dados_)
        if (dados->nome.compare(nome.trimmed(), Qt::CaseInsensitive) == 0)
            return dados.get();
    return nullptr;
}

ne::data::Query* ExecucaoRelatorio::Consulta(const QString& nome) const {
    Dados* dados = Procura(nome);
    return dados ? dados->query.get() : nullptr;
}

// The file name Carta.v2.xml becomes Carta.v2.pdf, since only the last extension is dropped. If
// nothing is left after cleaning, the model's id is used, as in modelo12.pdf.
QString ExecucaoRelatorio::GravaPdf(const QString& pasta) const {
    const QString base = modelo_.nomeArquivo.trimmed().isEmpty() ? modelo_.descricao : modelo_.nomeArquivo;
    QString nome = ne::office::SanitizedFileName(QFileInfo(base).completeBaseName());
    if (nome.isEmpty())
        nome = QStringLiteral("modelo%1").arg(modelo_.id);
    return ne::report::ExportPdf(*relatorio_, QDir(pasta).filePath(nome + QStringLiteral(".pdf")));
}

} // namespace ne::printing
