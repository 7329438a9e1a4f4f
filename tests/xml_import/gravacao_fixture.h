#pragma once
// "&Importar" driven as a clerk does: the import form of a received document
// opened and given its category, the button pressed, and the reform sample
// with everything the company must know for it to save whole.
#include "amostras.h"
#include "mapeamento_fixture.h"
#include "prompts_anotados.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/certificado_empresa.h"

#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/types.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "server/stand_in.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QDateTime>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace ne::xml_import::testing {

// The form of a received document, opened as the inbox opens it (the form
// of the document's layout when another than the current one's).
template <class Form = TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>
inline std::unique_ptr<Form> AbreDocumento(const std::string& xml, const QString& especie, const QString& chave,
                                           ui::PromptService* prompts = nullptr)
{
    auto form = std::make_unique<Form>(nullptr, prompts);
    form->CodigoEmpresa = 1;
    form->nEspecie = especie;
    form->nChaveAcesso = chave;
    form->DefineXML(xml);
    form->ExecutaWS(especie);
    form->Show();
    ui::testing::Activate(form.get());
    return form;
}

// The clerk's entry date and category, confirmed with Tab.
inline void InformaCategoria(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const QDate& entrada, int categoria)
{
    form.edt_Data->SetDate(entrada);
    ui::testing::ReplaceText(&form, QStringLiteral("edt_CategoriaEntrada"), QString::number(categoria));
    ui::testing::PressKey(&form, Qt::Key_Tab);
    QApplication::processEvents();
}

// Presses "&Importar"; the failure's text when it did not save.
inline QString PressionaImportar(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form)
{
    try {
        form.B_GravaClick();
        return {};
    } catch (const EAbort&) {
        return QStringLiteral("<abort>");
    } catch (const data::DataError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

inline long long ContaLinhas(data::Database& db, const char* sql, std::initializer_list<QVariant> valores = {})
{
    return Linha(db, sql, valores).front().toLongLong();
}

inline const QString kChaveReforma = QStringLiteral("15231207933914000154550010006643501427015088");

// What the company knows of the reform sample's supplier, products and codes,
// and what a clerk of its category may do, so the sample saves whole.
inline void PreparaAmostraReforma(data::Database& db)
{
    test::UsaCertificadoDeTeste(db);
    MapeiaAmostras(db);
    // What the clerk taught for the reform sample's codes.
    Aprende(db, "ICMS", "010", "010");
    Aprende(db, "IPI", "51", "49");
    Aprende(db, "IPI", "051", "49");
    Aprende(db, "PIS", "01", "50");
    // Taxed but not credited to the cost: the sample's PIS/COFINS are far above its goods.
    Executa(db, "UPDATE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET INCIDE_CUSTO_MEDIO = 0 WHERE "
                "CODIGO_SITUACAO_PIS_COFINS = '50'");
    // The sender's state, Pará.
    Executa(db, "INSERT INTO VORNA_MAT.ESTADO (UF, NOME, FUSO_HORARIO, CODIGO_ORGAO_SEFAZ, CODIGO_REGIAO_UF) VALUES "
                "('PA', 'PARÁ', '-03:00', 15, 1)");
    // The credit the entry CFOP gives.
    Executa(db, "INSERT INTO VORNA_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES "
                "(101, '1403')");
    Executa(db, "INSERT INTO VORNA_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES "
                "(2, '1403')");
    // The sample's ICMS is far above its goods: credited, the item's cost would go negative.
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITA_ICMS = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    // The reform's dates in the past: its values apply.
    Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = :P0, INICIO_VIGOR_REF_TRIBUTARIA = :P0",
            {QDateTime(QDate(2025, 1, 1), QTime(0, 0))});
}

// The reform sample mapped for the test's category, today's entry date.
inline std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> AbreReformaMapeada(ui::PromptService* prompts)
{
    auto form = AbreDocumento(Amostra("nfe-4.00-ibs-cbs.xml"), QStringLiteral("NFE"), kChaveReforma, prompts);
    InformaCategoria(*form, QDate::currentDate(), kCategoriaTeste);
    return form;
}

// The module's connection in a process of the test's own (another clerk, or
// one that is killed): its own session on the database `banco` names.
struct SessaoPropria {
    explicit SessaoPropria(const QString& banco)
        : conexao(data::Connection::Connect(banco, {}, {}))
    {
        conexao->SetRegistry(&server::StandInRegistry());
        conexao->Session().company = 1;
        conexao->Session().userName = QStringLiteral("DEMO");
        db.SetDatabaseName(QStringLiteral("Data_Base"));
        db.SetRegistry(&server::StandInRegistry());
        db.AdoptHandle(conexao.get());
    }
    std::unique_ptr<data::Connection> conexao;
    data::Database db;
};

} // namespace ne::xml_import::testing
