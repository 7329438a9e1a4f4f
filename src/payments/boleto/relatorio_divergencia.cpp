#include "payments/boleto/relatorio_divergencia.h"

#include "core/u_vorna_db.h"
#include "platform/report/preview.h"

namespace ne::payments::boleto {
namespace {

const char* const kSqlDivergencias = R"(SELECT D.CAMPO_ALTERADO, D.VALOR_ANTIGO, D.VALOR_NOVO,
    C.NUMERO_CONTA || '-' || NVL(C.DIGITO, '') || ' - ' || C.NOME DESCRICAO_CONTA,
    TO_CHAR(D.ID_ESPECIE_COBRANCA) || ' - ' || E.DESCRICAO ESPECIE_COBRANCA,
    '(' || LPAD(TO_CHAR(T.CODIGO_EMPRESA), 2, '0') || ')' || F.RAZAO_SOCIAL EMPRESA,
    TO_CHAR(A.CODIGO_BANCO) || ' - ' || B.NOME BANCO,
    A.CODIGO_AGENCIA || ' - ' || A.NOME AGENCIA
  FROM VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO D
  LEFT JOIN VORNA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = D.SEQUENCIAL_TITULO_RECEBER
  LEFT JOIN VORNA_FIS.EMPRESA F ON F.CODIGO_EMPRESA = T.CODIGO_EMPRESA
  LEFT JOIN VORNA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = D.SEQUENCIAL_CONTA_CORRENTE
  LEFT JOIN VORNA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA
  LEFT JOIN VORNA_FIN.BANCO B ON B.CODIGO_BANCO = A.CODIGO_BANCO
  LEFT JOIN VORNA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = D.ID_ESPECIE_COBRANCA
 WHERE D.SEQUENCIAL_CONTA_CORRENTE = :CONTA AND D.ID_ESPECIE_COBRANCA = :ESPECIE
   AND D.SEQUENCIAL_TITULO_RECEBER = :TITULO
 ORDER BY D.CAMPO_ALTERADO)";

} // namespace

RelatorioDivergenciaHomologacao::RelatorioDivergenciaHomologacao(data::Database& db, double contaCorrente,
                                                                 double especie, double titulo, const QString& usuario)
    : consulta_(std::make_unique<data::Query>())
{
    consulta_->SetDatabase(&db);
    consulta_->SQL().SetText(QString::fromUtf8(kSqlDivergencias));
    consulta_->ParamByName(u"CONTA").SetAsFloat(contaCorrente);
    consulta_->ParamByName(u"ESPECIE").SetAsFloat(especie);
    consulta_->ParamByName(u"TITULO").SetAsFloat(titulo);
    consulta_->Open();
    linhas_ = std::make_unique<report::DataSetRows>(*consulta_);
    SetDataSource(linhas_.get());
    SetReportTitle(QStringLiteral("Divergências Homologação Boleto"));
    SetTitle(QStringLiteral("Divergências Homologação Boleto"));
    LogoProvider = [] { return core::LogotipoEmpresa().value_or(QImage()); };

    // The account the check was about, from its first row.
    auto cabecalhoConta = [this](const char* rotulo, const char* campo, double topo) {
        auto& texto = PageHeader().Add<report::Label>(QString::fromLatin1(campo) + QStringLiteral("_ROTULO"),
                                                       QRectF(0, topo, 36, 4.5), QString::fromUtf8(rotulo));
        texto.SetBold(true);
        PageHeader().Add<report::Label>(QString::fromLatin1(campo), QRectF(36, topo, 154, 4.5),
                                        consulta_->Eof() ? QString() : consulta_->FieldByName(QString::fromLatin1(campo)).AsString());
    };
    const double topo = PageHeader().Height();
    PageHeader().SetHeight(topo + 26);
    cabecalhoConta("Empresa:", "EMPRESA", topo + 1);
    cabecalhoConta("Banco:", "BANCO", topo + 6);
    cabecalhoConta("Agência:", "AGENCIA", topo + 11);
    cabecalhoConta("Conta Corrente:", "DESCRICAO_CONTA", topo + 16);
    cabecalhoConta("Espécie Cobrança:", "ESPECIE_COBRANCA", topo + 21);

    report::Band& colunas = AddBand(report::BandKind::ColumnHeader, QStringLiteral("Colunas"), 6);
    const struct {
        const char* titulo;
        const char* campo;
        double esquerda, largura;
    } kColunas[] = {{"Campo Alterado", "CAMPO_ALTERADO", 0, 60},
                    {"Valor Antigo", "VALOR_ANTIGO", 62, 63},
                    {"Valor Novo", "VALOR_NOVO", 127, 63}};
    report::Band& detalhe = AddBand(report::BandKind::Detail, QStringLiteral("Detalhe"), 5);
    for (const auto& coluna : kColunas) {
        colunas.Add<report::Label>(QString::fromLatin1(coluna.campo) + QStringLiteral("_TITULO"),
                                   QRectF(coluna.esquerda, 0.5, coluna.largura, 5), QString::fromUtf8(coluna.titulo))
            .SetBold(true);
        detalhe.Add<report::DataField>(QString::fromLatin1(coluna.campo), QRectF(coluna.esquerda, 0, coluna.largura, 5),
                                       QString::fromLatin1(coluna.campo))
            .SetStretch(true);
    }
    PageFooter()
        .Add<report::Label>(QStringLiteral("USUARIO"), QRectF(52, 3, 42, 5), QStringLiteral("Usuário: ") + usuario)
        .SetFont(report::ReportFont(8));
}

void Pr_ImprimeDivergenciaHomologacao(data::Database& db, double contaCorrente, double especie, double titulo,
                                      const QString& usuario)
{
    RelatorioDivergenciaHomologacao relatorio(db, contaCorrente, especie, titulo, usuario);
    report::Preview(relatorio);
}

} // namespace ne::payments::boleto
