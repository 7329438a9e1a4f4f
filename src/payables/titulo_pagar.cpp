#include "payables/titulo_pagar.h"

#include "payables/consulta_pagar.h"
#include "payables/lista_titulos_pagar.h"
#include "payables/regras_titulo_pagar.h"

#include "entry_invoice/record/avisos_titulos.h"

#include "core/data_module.h"
#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QStringList>

#include <set>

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
    "CODIGO_FAVORECIDO", "ID_CONTA_CORRENTE_ENTIDADE", "VALOR_CAMBIO", "COTACAO_HOJE", "OBSERVACAO_PAGFOR", "ID_CONTRATO",
    "CODIGO_BANCO", "DATA_FECHAMENTO_CAMBIO", "VALOR_FECHAMENTO_CAMBIO", "DOCUMENTO",
    "ID_ORDEM_VENDA"};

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

QVariant NomeEmpresa(const QVariant& empresa)
{
    return Escalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E"),
                   {{"E", empresa}});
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
    Q_TituloPagar->AfterPost = [this](data::DataSet&) { AvisaNotasDoTitulo(); };
    Q_TituloPagar->BeforeDelete = [this](data::DataSet&) {
        VerificaAntesDeExcluir();
        AvisaNotasDoTitulo();
    };
    Q_TituloPagar->AfterEdit = [this](data::DataSet&) { AtualizaAprovacao(); };
}

void TituloPagar::AvisaNotasDoTitulo()
{
    const data::Field& nota = Q_TituloPagar->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA");
    std::set<double> notas{nota.AsFloat(), nota.OldValue().toDouble()};
    // The invoices it pays through due-date links, read before the save may undo them.
    auto vinculadas = core::ConsultaDataBase(QStringLiteral(
        "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"));
    vinculadas->ParamByName(u"TITULO").SetAsFloat(
        Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").OldValue().toDouble());
    vinculadas->Open();
    for (; !vinculadas->Eof(); vinculadas->Next())
        notas.insert(vinculadas->Fields(0).AsFloat());
    notas.erase(0);
    Q_TituloPagar->GetDatabase().AfterTransaction([notas] {
        for (const double chave : notas)
            entry_invoice::AvisosTitulosNota::Instancia().Avisa(chave, {.titulos = true});
    });
}

int TituloPagar::DiasEmissaoTituloAvulso()
{
    return Escalar(QStringLiteral("SELECT VALOR_N FROM VORNA_FIS.PARAMETRO_CONTABIL "
                                  "WHERE NOME = 'p$dias_emissao_titulo_avulso'"))
        .toInt();
}

bool TituloPagar::HabilitarDataEmissao() const
{
    return Q_TituloPagar->State() == data::dsInsert &&
           Q_TituloPagar->FieldByName(u"ORIGEM").AsString().startsWith(u'D') && DiasEmissaoTituloAvulso() > 0;
}

void TituloPagar::AtualizaAprovacao()
{
    data::Query& t = *Q_TituloPagar;
    // Another user may have endorsed, approved or moved the payable since
    // the list was read.
    const std::vector<QVariant> gravado = PrimeiraLinha(
        QStringLiteral("SELECT SITUACAO_APROVACAO, DATA_VENCIMENTO FROM VORNA_FIN.TITULO_PAGAR "
                       "WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
        {{"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}});
    if (gravado.empty())
        return;
    const QString situacao = gravado[0].toString();
    t.FieldByName(u"SITUACAO_APROVACAO").SetValue(gravado[0]);
    t.FieldByName(u"SITUACAO").SetValue(situacao == u"V"   ? QStringLiteral("Vistado")
                                        : situacao == u"A" ? QStringLiteral("Aprovado")
                                        : situacao == u"R" ? QStringLiteral("Não Aprovado")
                                                           : QStringLiteral("Pendente"));
    if (gravado[1].toDateTime() != t.FieldByName(u"DATA_VENCIMENTO").AsDateTime())
        t.FieldByName(u"DATA_VENCIMENTO").SetValue(gravado[1]);
}

void TituloPagar::VerificaAntesDeExcluir()
{
    data::Query& t = *Q_TituloPagar;
    const QString origem = t.FieldByName(u"ORIGEM").AsString();
    // Payables of invoices, contracts, advances and conversions go with them.
    if (v_origem != u"O" && QStringList{"M", "T", "A", "O"}.contains(origem))
        Refusa(QStringLiteral("Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, "
                              "Adiantamentos e Conversão por suas respectivas Telas!"),
               ui::mtInformation);
    if (core::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO")).toInt() != 1)
        return;
    const auto conta = [&t](const char* tipo) {
        return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR_APROVACAO "
                                      "WHERE SEQUENCIAL_TITULO_PAGAR = :T AND TIPO = :TIPO"),
                       {{"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}, {"TIPO", QString::fromLatin1(tipo)}})
                   .toInt() > 0;
    };
    if (conta("A"))
        Refusa(QStringLiteral("Atenção! Não é permitido excluir um título já aprovado!"), ui::mtInformation);
    if (conta("V"))
        Refusa(QStringLiteral("Atenção! Não é permitido excluir um título já vistado!"), ui::mtInformation);
    if (conta("R"))
        Refusa(QStringLiteral("Atenção! Não é permitido excluir um título reprovado!"), ui::mtInformation);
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
    const int atual = core::EmpresaAtual();
    // The company chosen in the list, else the session's.
    const double empresa = empresaLista != 0 ? empresaLista : double(atual);
    campo("SEQUENCIAL_TITULO_PAGAR").SetValue(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR")));
    campo("CODIGO_EMPRESA").SetValue(empresa);
    campo("RAZAO_SOCIAL_EMPRESA").SetValue(NomeEmpresa(empresa));
    const QVariant local = Escalar(QStringLiteral("SELECT CODIGO_EMPRESA_LOCAL_TIT_PAGAR FROM VORNA_FIN.PARAMETROS "
                                                  "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                   {{"EMPRESA", atual}});
    campo("CODIGO_EMPRESA_LOCAL").SetValue(local.isNull() ? QVariant(atual) : local);
    campo("RAZAO_SOCIAL_LOCAL").SetValue(NomeEmpresa(campo("CODIGO_EMPRESA_LOCAL").Value()));
    campo("CODIGO_USUARIO").SetValue(core::CodigoUsuarioAtual());
    campo("USUARIO_CRIACAO").SetValue(core::UsuarioAtual().trimmed().toUpper());
    campo("ORIGEM").SetValue(QStringLiteral("D"));
    campo("MODALIDADE_PAGAMENTO").SetValue(QStringLiteral("00"));
    for (const char* zero : {"VALOR", "VALOR_PAGO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA", "MORA_DIARIA",
                             "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS", "TAXA_BOLETO",
                             "VALOR_FECHAMENTO_CAMBIO"})
        campo(zero).SetValue(0.0);
    campo("TIPO_DESCONTO").SetValue(QStringLiteral("P"));
    campo("DESC_TIPO_DESCONTO").SetValue(QStringLiteral("%"));
    // The user's species: a bill ('DUP') before a plain title ('TIT'), else any.
    const std::vector<QVariant> especie = PrimeiraLinha(
        QStringLiteral("SELECT E.SEQUENCIAL_ESPECIE_TITULO FROM VORNA_FIN.ESPECIE_TITULO E "
                       "JOIN VORNA_FIN.ESPECIE_TITULO_USUARIO U ON U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO "
                       "WHERE U.USUARIO = :USUARIO ORDER BY CASE E.CODIGO_ESPECIE WHEN 'DUP' THEN 0 WHEN 'TIT' THEN 1 "
                       "ELSE 2 END, E.SEQUENCIAL_ESPECIE_TITULO"),
        {{"USUARIO", core::UsuarioAtual().trimmed().toUpper()}});
    DefineEspecie(especie.empty() ? QVariant(0) : especie[0]);
    // The company's own currency.
    const QVariant moeda = Escalar(QStringLiteral("SELECT NVL(CODIGO_INDICE, 1) FROM VORNA_FIS.EMPRESA "
                                                  "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                   {{"EMPRESA", empresa}});
    DefineMoeda(moeda.isNull() ? QVariant(1) : moeda);
    campo("DATA_EMISSAO").SetValue(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
    if (sequencialNotaEntrada <= 0)
        return;

    // A payable of an invoice: its partner, number and species.
    const std::vector<QVariant> nota = PrimeiraLinha(
        QStringLiteral("SELECT N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE, N.VALOR_TOTAL, N.NOTA_ENTRADA, "
                       "NVL(C.SEQUENCIAL_ESPECIE_TITULO, (SELECT P.SEQUENCIAL_ESPECIE_DEFAULT FROM "
                       "VORNA_MAT.PARAMETRO_MATERIAIS P WHERE P.CODIGO_EMPRESA = N.CODIGO_EMPRESA)), N.CODIGO_INDICE, "
                       "(SELECT MIN(E.SEQUENCIAL_ESPECIE_TITULO) FROM VORNA_FIN.ESPECIE_TITULO E "
                       "WHERE E.CODIGO_ESPECIE = N.ESPECIE) "
                       "FROM VORNA_MAT.NOTA_ENTRADA N LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                       "ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        {{"NOTA", sequencialNotaEntrada}});
    if (nota.empty())
        return;
    campo("SEQUENCIAL_NOTA_ENTRADA").SetValue(sequencialNotaEntrada);
    campo("CODIGO_EMPRESA").SetValue(nota[0]);
    campo("RAZAO_SOCIAL_EMPRESA").SetValue(NomeEmpresa(nota[0]));
    if (!nota[1].isNull())
        campo("CODIGO_FORNECEDOR").SetValue(nota[1]);
    else
        campo("CODIGO_CLIENTE").SetValue(nota[2]);
    campo("ORIGEM").SetValue(QStringLiteral("M"));
    campo("VALOR").SetValue(nota[3]);
    campo("NUMERO_TITULO").SetValue(QString::number(nota[4].toLongLong()));
    campo("NUMERO_TITULO_BANCO").SetValue(QString::number(nota[4].toLongLong()));
    if (!nota[5].isNull())
        DefineEspecie(nota[5]);
    else if (!nota[7].isNull())
        DefineEspecie(nota[7]);
    if (!nota[6].isNull())
        DefineMoeda(nota[6]);
    campo("RAZAO_SOCIAL_FORNECEDOR")
        .SetValue(Escalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :F"),
                          {{"F", nota[1]}}));
}

void TituloPagar::DefineEspecie(const QVariant& sequencial)
{
    data::Query& t = *Q_TituloPagar;
    const std::vector<QVariant> especie =
        PrimeiraLinha(QStringLiteral("SELECT CODIGO_ESPECIE, DESCRICAO FROM VORNA_FIN.ESPECIE_TITULO "
                                     "WHERE SEQUENCIAL_ESPECIE_TITULO = :E"),
                      {{"E", sequencial}});
    t.FieldByName(u"SEQUENCIAL_ESPECIE_TITULO").SetValue(sequencial);
    t.FieldByName(u"CODIGO_ESPECIE").SetValue(especie.empty() ? QVariant() : especie[0]);
    t.FieldByName(u"DESCRICAO_ESPECIE_TITULO").SetValue(especie.empty() ? QVariant() : especie[1]);
}

void TituloPagar::DefineMoeda(const QVariant& indice)
{
    data::Query& t = *Q_TituloPagar;
    t.FieldByName(u"CODIGO_INDICE").SetValue(indice);
    t.FieldByName(u"DESCRICAO_INDICE")
        .SetValue(Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIN.INDICE WHERE CODIGO_INDICE = :I"),
                          {{"I", indice}}));
    // Charges show with the amount's decimals.
    const QString formato = t.FieldByName(u"VALOR").DisplayFormat();
    for (const char16_t* coluna : {u"MULTA", u"MORA_DIARIA", u"DESPESAS", u"ABATIMENTO"})
        t.FieldByName(coluna).SetDisplayFormat(formato);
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
    // The species typed by its code.
    if (!campo("CODIGO_ESPECIE").AsString().trimmed().isEmpty()) {
        const QVariant especie = Escalar(QStringLiteral("SELECT SEQUENCIAL_ESPECIE_TITULO FROM VORNA_FIN.ESPECIE_TITULO "
                                                        "WHERE CODIGO_ESPECIE = :C"),
                                         {{"C", campo("CODIGO_ESPECIE").AsString().trimmed()}});
        if (!especie.isNull())
            campo("SEQUENCIAL_ESPECIE_TITULO").SetValue(especie);
    }
    // The list shows whom the payable pays as the server describes it; a
    // payable not stored yet keeps its supplier's name until it is.
    const QVariant descricao = Escalar(QStringLiteral("SELECT VORNA_FIN.DESCRICAO_TITULO(:T) FROM DUAL"),
                                       {{"T", campo("SEQUENCIAL_TITULO_PAGAR").Value()}});
    if (!descricao.toString().isEmpty())
        campo("FAVORECIDO").SetValue(descricao.toString().left(40));
    VerificaMatricula();
    VerificaContrato();
    campo("ABATIMENTO").SetValue(ParaBanco(AbatimentoDasOcorrencias()));
    // A negative amount was typed: asking for one to be typed would mislead.
    const int sinalValor = data::DecimalOfValue(campo("VALOR").Value()).Sign();
    if (sinalValor < 0)
        Refusa(QStringLiteral("O valor do título não pode ser negativo!"));
    if (sinalValor == 0)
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
    ValidaDataEmissao();
    if (campo("VALOR_TITULO").IsNull())
        campo("VALOR_TITULO").SetValue(campo("VALOR").Value());
}

void TituloPagar::VerificaMatricula()
{
    data::Query& t = *Q_TituloPagar;
    // An academic payable charges a student of one of the company's courses.
    if (t.FieldByName(u"ORIGEM").AsString() != u"C")
        return;
    bool numero = false;
    const qlonglong matricula = t.FieldByName(u"DOCUMENTO").AsString().trimmed().toLongLong(&numero);
    if (!numero)
        Refusa(QStringLiteral("Informe no documento o número da matrícula do aluno!"));
    if (Escalar(QStringLiteral("SELECT 1 FROM VORNA_ACAD.MATRICULA M JOIN VORNA_ACAD.SERIE S ON S.ID_SERIE = M.ID_SERIE "
                               "JOIN VORNA_ACAD.CURSO C ON C.ID_CURSO = S.ID_CURSO "
                               "WHERE M.ID_MATRICULA = :MATRICULA AND C.CODIGO_EMPRESA = :EMPRESA"),
                {{"MATRICULA", matricula}, {"EMPRESA", t.FieldByName(u"CODIGO_EMPRESA").Value()}})
            .isNull())
        Refusa(QStringLiteral("A matrícula informada não pertence a mesma empresa do título!"));
}

void TituloPagar::VerificaContrato()
{
    data::Query& t = *Q_TituloPagar;
    // An exchange contract stands for the contract.
    if (t.FieldByName(u"ORIGEM").AsString() != u"T" || t.FieldByName(u"CONTRATO_CAMBIO").AsInteger() != 0 ||
        t.FieldByName(u"ID_CONTRATO_CAMBIO").AsFloat() != 0)
        return;
    if (t.FieldByName(u"ID_CONTRATO").AsFloat() == 0)
        Refusa(QStringLiteral("É necessário informar o contrato !"), ui::mtWarning);
    if (!ContratoDoFornecedor(t.FieldByName(u"ID_CONTRATO").Value(), t.FieldByName(u"CODIGO_FORNECEDOR").Value()))
        Refusa(QStringLiteral("Este contrato não pertence a este fornecedor !"), ui::mtWarning);
}

bool ContratoDoFornecedor(const QVariant& contrato, const QVariant& fornecedor)
{
    // Supply, expense and general contracts; one without a supplier serves any.
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIN.CONTRATO C JOIN VORNA_FIN.TIPO_CONTRATO T "
                                   "ON T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO WHERE C.ID_CONTRATO = :CONTRATO "
                                   "AND T.TIPO IN ('FO', 'DP', 'CG') AND NVL(C.CODIGO_FORNECEDOR, :FORNECEDOR) = :FORNECEDOR"),
                    {{"CONTRATO", contrato}, {"FORNECEDOR", fornecedor}})
                .isNull();
}

Decimal TituloPagar::AbatimentoDasOcorrencias() const
{
    // The abatements recorded as occurrences are the payable's abatement,
    // whatever was typed.
    Decimal soma;
    for (const std::vector<QVariant>& linha : Linhas(
             QStringLiteral("SELECT H.COMPLEMENTO FROM VORNA_FIN.HISTORICO_OCORRENCIA H JOIN VORNA_FIN.OCORRENCIA_PAGAR O "
                            "ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR WHERE H.SEQUENCIAL_TITULO_PAGAR = :T "
                            "AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.ATUALIZA_TITULO = 1"),
             {{"T", Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}}))
        soma += ComplementoNumerico(linha[0].toString());
    return soma;
}

void TituloPagar::ValidaDataEmissao()
{
    if (!HabilitarDataEmissao())
        return;
    const int dias = DiasEmissaoTituloAvulso();
    const QDate hoje = core::DataHoraServidor().date();
    const QDate emissao = Q_TituloPagar->FieldByName(u"DATA_EMISSAO").AsDateTime().date();
    // An other-expenses payable is entered within a few days of its issue.
    if (emissao.isValid() && emissao >= hoje.addDays(-dias) && emissao <= hoje)
        return;
    ui::MessageDlgCaption(QStringLiteral("Atenção"),
                          QStringLiteral("Data de Emissão não permitida!\r Informe uma data entre ") +
                              hoje.addDays(-dias).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" e ") +
                              hoje.toString(QStringLiteral("dd/MM/yyyy")),
                          ui::mtWarning, ui::mbOK);
    Abort();
}

} // namespace ne::payables
