#include "payables/titulo_pagar.h"

#include "payables/consulta_pagar.h"
#include "payables/lista_titulos_pagar.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QStringList>

namespace ne::payables {
namespace {

// The columns the payable's window writes.
const QStringList kColunas = {
    "SEQUENCIAL_TITULO_PAGAR", "CODIGO_EMPRESA", "CODIGO_EMPRESA_LOCAL", "NUMERO_TITULO", "NUMERO_TITULO_BANCO",
    "CODIGO_FORNECEDOR", "CODIGO_CLIENTE", "DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO", "VALOR",
    "VALOR_TITULO", "ORIGEM", "SEQUENCIAL_ESPECIE_TITULO", "SEQUENCIAL_NOTA_ENTRADA", "CODIGO_INDICE",
    "CODIGO_EMPENHO", "MULTA", "JUROS_MULTA", "MORA_DIARIA", "JUROS_MORA", "VALOR_JUROS", "DESCONTO",
    "TIPO_DESCONTO", "DESC_TIPO_DESCONTO", "DATA_DESCONTO", "DESCONTO_DIARIO", "ABATIMENTO", "DESPESAS",
    "TAXA_BOLETO", "VALOR_PAGO", "MODALIDADE_PAGAMENTO", "CODIGO_USUARIO", "USUARIO_CRIACAO", "OBSERVACAO",
    "CODIGO_FAVORECIDO", "ID_CONTA_CORRENTE_ENTIDADE", "VALOR_CAMBIO", "COTACAO_HOJE"};

QString InsertSql()
{
    QStringList valores;
    for (const QString& c : kColunas)
        valores << u':' + c;
    return QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (") + kColunas.join(u", ") + QStringLiteral(") VALUES (") +
           valores.join(u", ") + u')';
}

QString ModifySql()
{
    QStringList sets;
    for (const QString& c : kColunas)
        sets << c + QStringLiteral(" = :") + c;
    return QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET ") + sets.join(u", ") +
           QStringLiteral(" WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR");
}

[[noreturn]] void Refusa(const QString& mensagem, ui::MsgDlgType tipo = ui::mtError)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    Abort();
}

} // namespace

TituloPagar::TituloPagar(QObject* owner) : QObject(owner)
{
    Q_TituloPagar = new data::Query(this);
    Q_TituloPagar->setObjectName(QStringLiteral("Q_TituloPagar"));
    Q_TituloPagar->SetDatabaseName(core::AliasBanco());
    Q_TituloPagar->SQL().SetText(SqlListaTitulos());
    Q_TituloPagar->SetCachedUpdates(true);
    UPD_TituloPagar = new data::UpdateSql(this);
    UPD_TituloPagar->SetInsertSQL({InsertSql()});
    UPD_TituloPagar->SetModifySQL({ModifySql()});
    UPD_TituloPagar->SetDeleteSQL(
        {QStringLiteral("DELETE FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR")});
    Q_TituloPagar->SetUpdateObject(UPD_TituloPagar);
    DS_TituloPagar = new data::DataSource(this);
    DS_TituloPagar->SetDataSet(Q_TituloPagar);
    Q_TituloPagar->AfterInsert = [this](data::DataSet&) { Padroes(); };
    Q_TituloPagar->BeforePost = [this](data::DataSet&) { VerificaAntesDeGravar(); };
}

void TituloPagar::Abre(double sequencialTituloPagar)
{
    FiltroTitulos filtro;
    filtro.chave = sequencialTituloPagar;
    filtro.liquidado = filtro.vencido = true;
    PreparaListaTitulos(*Q_TituloPagar, filtro);
    Q_TituloPagar->Open();
}

void TituloPagar::Padroes()
{
    data::Query& t = *Q_TituloPagar;
    const auto campo = [&t](const char* nome) -> data::Field& { return t.FieldByName(QString::fromLatin1(nome)); };
    const int empresa = core::EmpresaAtual();
    campo("SEQUENCIAL_TITULO_PAGAR").SetValue(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR")));
    campo("CODIGO_EMPRESA").SetValue(empresa);
    const QVariant local = Escalar(QStringLiteral("SELECT CODIGO_EMPRESA_LOCAL_TIT_PAGAR FROM VORNA_FIN.PARAMETROS "
                                                  "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                   {{"EMPRESA", empresa}});
    campo("CODIGO_EMPRESA_LOCAL").SetValue(local.isNull() ? QVariant(empresa) : local);
    campo("CODIGO_USUARIO").SetValue(core::CodigoUsuarioAtual());
    campo("USUARIO_CRIACAO").SetValue(core::UsuarioAtual().trimmed().toUpper());
    campo("ORIGEM").SetValue(QStringLiteral("D"));
    campo("MODALIDADE_PAGAMENTO").SetValue(QStringLiteral("00"));
    for (const char* zero : {"VALOR", "VALOR_PAGO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA", "MORA_DIARIA",
                             "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS", "TAXA_BOLETO"})
        campo(zero).SetValue(0.0);
    campo("TIPO_DESCONTO").SetValue(QStringLiteral("P"));
    campo("DESC_TIPO_DESCONTO").SetValue(QStringLiteral("%"));
    // The user's species: a bill ('DUP') before a plain title ('TIT'), else any.
    const std::vector<QVariant> especie = PrimeiraLinha(
        QStringLiteral("SELECT E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE, E.DESCRICAO FROM VORNA_FIN.ESPECIE_TITULO E "
                       "JOIN VORNA_FIN.ESPECIE_TITULO_USUARIO U ON U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO "
                       "WHERE U.USUARIO = :USUARIO ORDER BY CASE E.CODIGO_ESPECIE WHEN 'DUP' THEN 0 WHEN 'TIT' THEN 1 "
                       "ELSE 2 END, E.SEQUENCIAL_ESPECIE_TITULO"),
        {{"USUARIO", core::UsuarioAtual().trimmed().toUpper()}});
    campo("SEQUENCIAL_ESPECIE_TITULO").SetValue(especie.empty() ? QVariant(0) : especie[0]);
    campo("CODIGO_INDICE").SetValue(1);
    campo("DATA_EMISSAO").SetValue(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
    if (sequencialNotaEntrada <= 0)
        return;

    // A payable of an invoice: its partner, number and species.
    const std::vector<QVariant> nota = PrimeiraLinha(
        QStringLiteral("SELECT N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE, N.VALOR_TOTAL, N.NOTA_ENTRADA, "
                       "NVL(C.SEQUENCIAL_ESPECIE_TITULO, (SELECT P.SEQUENCIAL_ESPECIE_DEFAULT FROM "
                       "VORNA_MAT.PARAMETRO_MATERIAIS P WHERE P.CODIGO_EMPRESA = N.CODIGO_EMPRESA)), N.CODIGO_INDICE "
                       "FROM VORNA_MAT.NOTA_ENTRADA N LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                       "ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        {{"NOTA", sequencialNotaEntrada}});
    if (nota.empty())
        return;
    campo("SEQUENCIAL_NOTA_ENTRADA").SetValue(sequencialNotaEntrada);
    campo("CODIGO_EMPRESA").SetValue(nota[0]);
    if (!nota[1].isNull())
        campo("CODIGO_FORNECEDOR").SetValue(nota[1]);
    else
        campo("CODIGO_CLIENTE").SetValue(nota[2]);
    campo("ORIGEM").SetValue(QStringLiteral("M"));
    campo("VALOR").SetValue(nota[3]);
    campo("NUMERO_TITULO").SetValue(QString::number(nota[4].toLongLong()));
    campo("NUMERO_TITULO_BANCO").SetValue(QString::number(nota[4].toLongLong()));
    if (!nota[5].isNull())
        campo("SEQUENCIAL_ESPECIE_TITULO").SetValue(nota[5]);
    if (!nota[6].isNull())
        campo("CODIGO_INDICE").SetValue(nota[6]);
    campo("RAZAO_SOCIAL_FORNECEDOR")
        .SetValue(Escalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :F"),
                          {{"F", nota[1]}}));
}

void TituloPagar::VerificaAntesDeGravar()
{
    data::Query& t = *Q_TituloPagar;
    const auto campo = [&t](const char* nome) -> data::Field& { return t.FieldByName(QString::fromLatin1(nome)); };
    if (campo("MODALIDADE_PAGAMENTO").IsNull())
        campo("MODALIDADE_PAGAMENTO").SetValue(QStringLiteral("00"));
    const std::vector<QVariant> fornecedor = PrimeiraLinha(
        QStringLiteral("SELECT F.RAZAO_SOCIAL, NVL(F.SITUACAO, 'A'), F.ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR F "
                       "WHERE F.CODIGO_FORNECEDOR = :F"),
        {{"F", campo("CODIGO_FORNECEDOR").Value()}});
    if (fornecedor.empty())
        Refusa(QStringLiteral("Fornecedor inexistente ou inativo!"));
    campo("RAZAO_SOCIAL_FORNECEDOR").SetValue(fornecedor[0]);
    if (fornecedor[1].toString() == u"I")
        Refusa(QStringLiteral("ATENÇÃO: Este fornecedor está inativo !"));
    if (!fornecedor[2].isNull() && core::EntidadeAtiva(fornecedor[2].toDouble()) == 0)
        Refusa(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de "
                              "Entidades! "));
    if (Valor(campo("VALOR").Value()).Sign() <= 0)
        Refusa(QStringLiteral("Valor deve ser digitado !"));
    const QDate emissao = campo("DATA_EMISSAO").AsDateTime().date();
    const QDate vencimento = campo("DATA_VENCIMENTO_ORIGINAL").AsDateTime().date();
    if (!vencimento.isValid())
        Refusa(QStringLiteral("Atenção! Informe a data de vencimento! "), ui::mtInformation);
    // A bill cannot fall due before it was issued.
    if (emissao.isValid() && vencimento < emissao)
        Refusa(QStringLiteral("A data de vencimento não pode ser anterior à data de emissão do título!"));
    if (campo("DATA_VENCIMENTO").IsNull())
        campo("DATA_VENCIMENTO").SetValue(campo("DATA_VENCIMENTO_ORIGINAL").Value());
    for (const char* coluna : {"CODIGO_EMPRESA", "CODIGO_EMPRESA_LOCAL"})
        if (Escalar(QStringLiteral("SELECT 1 FROM VORNA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :E"),
                    {{"E", campo(coluna).Value()}})
                .isNull())
            Refusa(QByteArray(coluna) == "CODIGO_EMPRESA"
                       ? QStringLiteral("Empresa não permitida para este usuário! ")
                       : QStringLiteral("Local de Cobrança não permitido para este usuário! "));
    if (campo("DESCONTO").AsFloat() != 0 && campo("DATA_DESCONTO").IsNull())
        Refusa(QStringLiteral("Foi informado Desconto para este Título mas não foi informado a Data Limite do "
                              "Desconto. Por favor, verifique!"));
    if (Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = :E "
                               "AND USUARIO = :USUARIO"),
                {{"E", campo("SEQUENCIAL_ESPECIE_TITULO").Value()},
                 {"USUARIO", core::UsuarioAtual().trimmed().toUpper()}})
            .isNull())
        Refusa(QStringLiteral("Espécie de título não permitida para o usuário! Por favor, verifique!"));
    campo("TIPO_DESCONTO").SetValue(campo("DESC_TIPO_DESCONTO").AsString() == u"%" ? QStringLiteral("P")
                                                                                  : QStringLiteral("V"));
    if (campo("VALOR_TITULO").IsNull())
        campo("VALOR_TITULO").SetValue(campo("VALOR").Value());
}

} // namespace ne::payables
