// "&Importar": the imported document becomes a new incoming invoice. The
// checks come first and write nothing; then the invoice, its items, the
// mappings the user taught, cost lines, payables, references and the XML as
// received land in one unit of work with keys drawn ahead; only after its
// commit is the invoice closed and its receipt confirmed to SEFAZ, and a
// failure there says plainly that the invoice is stored.
#include "xml_import/nota_entrada_de_para_v3.h"

#include "xml_import/consultas_importacao.h"
#include "xml_import/grava_xml.h"
#include "xml_import/importacao_pendente.h"
#include "xml_import/texto_documento.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/data/unit_of_work.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <optional>
#include <set>
#include <utility>

namespace ne::xml_import {

bool vImportacaoXML = false;
bool vImportacaoComInconsistencia = false;

namespace {

using data::MemTable;

const QString kGravCaption = QStringLiteral(".:: Informação ::.");

[[noreturn]] void GravAviso(ui::PromptService& prompts, const QString& texto)
{
    ui::Stop(prompts, texto, ui::mtInformation, kGravCaption);
}

[[noreturn]] void GravFalha(const QString& texto) { throw data::DataError(texto); }

// A header text of the document as a number: decimal point or comma, empty is 0.
double GravNumero(const std::string& texto)
{
    QString t = Q(texto).trimmed();
    if (t.isEmpty())
        return 0;
    t.replace(u',', u'.');
    const auto d = Decimal::TryParse(t);
    return d ? d->ToDouble() : 0;
}

// Tax values are kept to the cent, halves to the even cent.
double GravCentavos(double valor) { return Decimal::FromDouble(valor).Round(2, RoundingMode::HalfEven).ToDouble(); }

QString GravPad3(const QString& codigo) { return codigo.rightJustified(3, u'0'); }

double GravCampo(data::DataSet& t, const char16_t* nome) { return t.FieldByName(nome).AsFloat(); }
QString GravTexto(data::DataSet& t, const char16_t* nome) { return t.FieldByName(nome).AsString(); }
bool GravAgrupa(data::DataSet& t)
{
    const QString v = t.FieldByName(u"AgruparMaterial").AsString().trimmed().toLower();
    return v == u"true" || v == u"1" || v == u"s";
}

// The item rows in the save's order: material, then the "Agrupar Qtde" flag
// (an unchecked or empty flag first), keeping the grid's order otherwise.
std::vector<int> GravOrdemItens(MemTable& t)
{
    struct Linha {
        int recno;
        double material;
        bool agrupa;
    };
    std::vector<Linha> linhas;
    int recno = 0;
    for (t.First(); !t.Eof(); t.Next())
        linhas.push_back({++recno, GravCampo(t, u"ProdutoPara"), GravAgrupa(t)});
    std::stable_sort(linhas.begin(), linhas.end(), [](const Linha& a, const Linha& b) {
        if (a.material != b.material)
            return a.material < b.material;
        return !a.agrupa && b.agrupa;
    });
    std::vector<int> ordem;
    for (const Linha& l : linhas)
        ordem.push_back(l.recno);
    return ordem;
}

void GravVaiPara(MemTable& t, int recno) { t.SetRecNo(recno); }

data::Param& GravP(data::Params& p, const char* nome, const QVariant& valor)
{
    data::Param& param = p.CreateParam(data::ftUnknown, QString::fromLatin1(nome));
    param.SetValue(valor);
    return param;
}

QVariant GravNulo() { return QVariant(); }

// Rows of a small read inside the save, straight from the connection: the
// values bound by name, with the save's other values alongside.
std::vector<std::vector<QVariant>> GravLinhas(const QString& sql, const data::Params& p)
{
    auto cursor = BancoImportacao().OpenQuery(sql, p, true);
    std::vector<std::vector<QVariant>> linhas;
    std::vector<QVariant> linha;
    while (cursor->Fetch(linha))
        linhas.push_back(linha);
    return linhas;
}
std::vector<std::vector<QVariant>> GravLinhas(const QString& sql, ValoresConsulta valores)
{
    return GravLinhas(sql, ParametrosDe(valores));
}

}  // namespace

// -------------------------------------------------------------- the checks

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::VerificaAntesDaGravacao()
{
    ui::PromptService& prompts = *prompts_;
    const QString& pre = regrasGravacao_.prefixoAviso;
    const QDate hoje = QDate::currentDate();
    const auto posteriorAHoje = [&](ui::DateEdit* campo) {
        return campo->Date() > hoje;
    };
    if (edt_Data->IsEmpty()) {
        edt_Data->SetFocus();
        GravAviso(prompts, pre + QStringLiteral("Operação não realizada! Data Entrada deve ser informada"));
    }
    if (posteriorAHoje(edt_Data)) {
        edt_Data->SetFocus();
        GravAviso(prompts, pre + QStringLiteral("Operação não realizada! Data Entrada não pode ser superior a data atual."));
    }
    if (edt_DataEmi->IsEmpty() || posteriorAHoje(edt_DataEmi)) {
        edt_DataEmi->SetFocus();
        GravAviso(prompts, pre + QStringLiteral("Operação não realizada! Data Emissão não pode ser superior a data atual ou "
                                          "Data Emissão não informada."));
    }
    const double categoria = edt_CategoriaEntrada->Text().trimmed().toDouble();
    if (categoria == 0) {
        edt_CategoriaEntrada->SetFocus();
        GravAviso(prompts, pre + QStringLiteral("Operação não realizada! Categoria de Entrada deve ser informada."));
    }
    if (!regrasGravacao_.verificaExigenciasDaCategoria)
        return;
    if (gbOrdemCompra->Visible() && categoriaExigeOrdemCompra(categoria) && RxMemoryOrdemCompra->IsEmpty())
        GravAviso(prompts, QStringLiteral("Operação não realizada! Ordem de Compra deve ser preenchida, pois na "
                                          "Categoria Informada é Obrigatório."));
    if (contrato_despesa == 1) {
        bool inteiro = false;
        const qlonglong contrato = edtContrato->Text().trimmed().toLongLong(&inteiro);
        if (!inteiro || contrato == 0)
            GravAviso(prompts, QStringLiteral("Operação não realizada! Contrato de Despesa deve ser preenchido, pois "
                                              "na Categoria Informada é Obrigatório."));
        if (edtDataVencimento->Date() < edt_Data->Date())
            GravAviso(prompts, QStringLiteral("Operação não realizada! A data de entrada da nota não pode ser maior "
                                              "que a data de vencimento da parcela do título do contrato"));
    }
    if (ordem_compra_animais == 1 && RxMemoryOcAnimais->IsEmpty())
        GravAviso(prompts, QStringLiteral("Operação não realizada! Uma Ordem de Compra de Animais deve ser informada, "
                                          "pois na Categoria Informada é Obrigatório."));
    if (solicita_boletim_ocorrencia == 1 && RxMemoryBO->IsEmpty())
        GravAviso(prompts, QStringLiteral("Operação não realizada! Um Boletim de Ocorrência deve ser informado, pois "
                                          "na Categoria Informada é Obrigatório."));
    if (!RxMTitulos->IsEmpty() && RxMTitulos->FieldByName(u"Fornecedor").AsFloat() != codFornecNf) {
        const int resposta = prompts.Ask(
            {.text = QStringLiteral("O Fornecedor informado no Título a Pagar é diferente do Fornecedor da Nota de "
                                    "Entrada.\rDeseja realmente importar a nota, sendo o fornecedor do título "
                                    "diferente do fornecedor da nota?"),
             .icon = ui::mtConfirmation,
             .buttons = ui::mbYesNo});
        if (resposta != ui::mrYes)
            GravAviso(prompts, QStringLiteral("Operação não realizada!"));
    }
    if (vTipoDocumentoXML == u"CTe")
        VerificaReferenciasCTe();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::VerificaReferenciasCTe()
{
    // Entry invoices, then outgoing ones, then producer notes of the company's
    // cattle orders not yet referenced: the first row counts.
    for (RxMemoryDocRelacionados->First(); !RxMemoryDocRelacionados->Eof(); RxMemoryDocRelacionados->Next()) {
        const QString chave = GravTexto(*RxMemoryDocRelacionados, u"chaveacesso");
        const auto linhas =
            GravLinhas(SelectNotaReferenciada(), {{"CHAVE_ACESSO", chave}, {"CODIGO_EMPRESA", CodigoEmpresa}});
        const QString meio = QStringLiteral("\rChave de acesso: ") + chave + u'\r';
        if (linhas.empty())
            ui::Stop(*prompts_, QStringLiteral("Atenção! Não foi encontrada a Nota de Entrada ou Saída correspondente a "
                                               "Nota informada em \"Documentos Referenciados\"!") +
                                    meio + QStringLiteral("É necessário lança-la primeiro."));
        const QString tipo = TextoDe(linhas.front()[7]);
        const QString situacao = TextoDe(linhas.front()[8]);
        // A producer note has no state to wait for: it passes.
        if (tipo == u"Entrada" && situacao != u"F")
            ui::Stop(*prompts_, QStringLiteral("Atenção! A Nota de Entrada correspondente a Nota informada em "
                                               "\"Documentos Referenciados\" não está \"FECHADA\"!") +
                                    meio + QStringLiteral("É necessário fechar essa nota primeiro."));
        if (tipo == u"Saida" && situacao != u"I")
            ui::Stop(*prompts_, QStringLiteral("Atenção! A Nota de Saida correspondente a Nota informada em "
                                               "\"Documentos Referenciados\" não está \"AUTORIZADA\"!") +
                                    meio + QStringLiteral("É necessário verificar a situação da nota primeiro."));
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::VerificaGrade()
{
    MemTable& t = *RxMemoryData;
    const QString& pre = regrasGravacao_.prefixoAviso;
    static const std::pair<const char16_t*, const char*> kColunas[] = {
        {u"ProdutoPara", "produto"}, {u"CfopPara", "CFOP"}, {u"IcmsPara", "ICMS"}, {u"IpiPara", "IPI"},
        {u"CofinsPara", "Pis/Cofins"}};
    // The grid shows the row a message is about, not every row checked.
    data::ControlsHeld parada(t);
    const auto falta = [&](const char* nome) {
        parada.Release();
        const QString texto =
            pre + QStringLiteral("Existe campo Para do %1 que deve ser informado.").arg(QString::fromLatin1(nome));
        // The earlier layouts' forms title these boxes as they always did,
        // the product's in lower case.
        if (recusasEmCaixa_)
            ui::Stop(*prompts_, texto, ui::mtInformation,
                     qstrcmp(nome, "produto") == 0 ? QStringLiteral("informação") : QStringLiteral("Informação"));
        GravAviso(*prompts_, texto);
    };
    if (regrasGravacao_.camposPorColuna) {
        // Column by column over every row: the grid stops on the first row
        // that lacks the column asked first.
        for (const auto& [campo, nome] : kColunas)
            for (t.First(); !t.Eof(); t.Next())
                if (GravTexto(t, campo).trimmed().isEmpty())
                    falta(nome);
        return;
    }
    for (const int recno : GravOrdemItens(t)) {
        GravVaiPara(t, recno);
        if (!GravAgrupa(t)) {
            for (const auto& [campo, nome] : kColunas)
                if (GravTexto(t, campo).trimmed().isEmpty())
                    falta(nome);
            validaCfopDePara();
            if (regrasGravacao_.cfopComQuatroDigitos && GravTexto(t, u"CfopPara").trimmed().size() < 4) {
                parada.Release();
                ui::Stop(*prompts_,
                         pre + QStringLiteral("O Campo CFOP Para ") + GravTexto(t, u"CfopPara") +
                             QStringLiteral(" não pode ser menor que 4 dígitos."),
                         ui::mtWarning);
            }
        }
        if (vRealizaApontamentoRetornoNotaRemessa == 1 && t.FieldByName(u"SequencialNotaSaida").IsNull()) {
            parada.Release();
            GravAviso(*prompts_, QStringLiteral("Existe campo Nota Remessa que deve ser informado."));
        }
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::VerificaCustoPorMaterial()
{
    // Sums compared as the clerk reads them: 15 significant digits.
    const auto texto = [](double v) { return QString::number(v, 'g', 15).replace(u'.', u','); };
    std::vector<QString> materiais;
    MemTable& t = *RxMemoryData;
    const data::ControlsHeld parada(t);
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(u"AplicacaoDireta").AsInteger() == 1) {
            const QString m = QString::number(GravCampo(t, u"ProdutoPara"), 'g', 15);
            if (std::find(materiais.begin(), materiais.end(), m) == materiais.end())
                materiais.push_back(m);
        }
    RxMDistribuicaoCusto->SetFiltered(false);
    const bool emReais = regrasGravacao_.totaisEmReais;
    for (const QString& m : materiais) {
        double itens = 0, linhas = 0;
        for (t.First(); !t.Eof(); t.Next())
            if (QString::number(GravCampo(t, u"ProdutoPara"), 'g', 15) == m)
                itens += GravCampo(t, u"ProdutoValorLiquido") + (emReais ? 0 : GravCampo(t, u"ValorIcmsST"));
        for (RxMDistribuicaoCusto->First(); !RxMDistribuicaoCusto->Eof(); RxMDistribuicaoCusto->Next())
            if (QString::number(GravCampo(*RxMDistribuicaoCusto, u"ProdutoPara"), 'g', 15) == m)
                linhas += GravCampo(*RxMDistribuicaoCusto, u"Valor");
        CodigoProdutoAux = m.toDouble();
        if (emReais) {
            const auto reais = [](double v) { return Decimal::FromDouble(v).Round(0, RoundingMode::HalfEven); };
            if (reais(itens) != reais(linhas))
                ui::Stop(*prompts_,
                         QStringLiteral("Valor da Distribuição Financeira não confere com os itens da nota. Item:") + m,
                         ui::mtWarning);
            continue;
        }
        if (texto(itens) != texto(linhas))
            GravFalha(PrefixoFalha() + QStringLiteral("Valor da Distribuição Financeira ") + texto(linhas) +
                      QStringLiteral(" não confere com os itens da nota. Item: ") + m + QStringLiteral(" = ") +
                      texto(itens));
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::VerificaTitulos()
{
    if (RxMTitulos->IsEmpty())
        return;
    Decimal soma;
    for (RxMTitulos->First(); !RxMTitulos->Eof(); RxMTitulos->Next())
        soma = soma + Decimal::FromDouble(GravCampo(*RxMTitulos, u"Valor"));
    // The payables are the document's bill, so they are held against the
    // document's total in every generation: the items' gross values leave
    // out the IPI and the freight the bill carries, and would refuse every
    // such invoice of the oldest form.
    const Decimal total = Decimal::FromDouble(GravNumero(lido_.ValorTotal));
    const int casas = regrasGravacao_.totaisEmReais ? 0 : 2;
    if (soma.Round(casas, RoundingMode::HalfEven) != total.Round(casas, RoundingMode::HalfEven)) {
        const QString texto =
            regrasGravacao_.prefixoAviso + QStringLiteral("Valor dos Títulos não confere com os itens da nota.");
        if (recusasEmCaixa_)
            ui::Stop(*prompts_, texto, ui::mtInformation, QStringLiteral("Informação"));
        GravAviso(*prompts_, texto);
    }
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::PrefixoFalha() const
{
    return regrasGravacao_.falhaComNumero ? nNF + QStringLiteral(" - ") : regrasGravacao_.prefixoAviso;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::VerificaEntidade()
{
    codigoClienteGravacao_ = 0;
    if (devolucaoCategoria_ == 1) {
        const auto linhas = GravLinhas(QStringLiteral("SELECT CODIGO_CLIENTE FROM VORNA_FIN.CLIENTE WHERE ID_ENTIDADE = :E"),
                                     {{"E", IdEntidade}});
        if (linhas.empty())
            GravFalha(PrefixoFalha() + QStringLiteral("Atenção! Para notas de devolução a entidade cadastrada deve ser um "
                                           "Cliente."));
        codigoClienteGravacao_ = NumeroDe(linhas.front()[0]);
    } else {
        const auto linhas = GravLinhas(
            QStringLiteral("SELECT CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR WHERE ID_ENTIDADE = :E"), {{"E", IdEntidade}});
        if (linhas.empty()) {
            codFornec = 0;
            GravFalha(PrefixoFalha() + QStringLiteral("Atenção! Para notas de entrada a entidade cadastrada deve ser um "
                                           "Fornecedor."));
        }
        codFornec = codigo_fornecedor = NumeroDe(linhas.front()[0]);
    }
    // The earlier layouts' forms say it alike in both generations.
    if (core::EntidadeAtiva(IdEntidade) == 0)
        GravFalha((regrasGravacao_.falhaComNumero ? PrefixoFalha() : QString()) +
                  QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o "
                                 "Cadastro de Entidades!") +
                  (regrasGravacao_.falhaComNumero ? QString() : QStringLiteral(" ")));
}

// --------------------------------------------------------------- the writes

namespace {

// The keys a save may take, drawn before its unit of work.
struct GravChaves {
    explicit GravChaves(data::Database& db)
        : nota(db, QStringLiteral("VORNA_MAT.SQ_NOTA_ENTRADA")), senha(db, QStringLiteral("VORNA_MAT.SQ_SENHA_NOTA")),
          item(db, QStringLiteral("VORNA_MAT.SQ_ITEM_ENTRADA")),
          materialFornecedor(db, QStringLiteral("VORNA_MAT.SQ_MATERIAL_FORNECEDOR")),
          cfop(db, QStringLiteral("VORNA_MAT.SQ_DEPARA_NATUREZA_OPERACAO")),
          icms(db, QStringLiteral("VORNA_MAT.SQ_DEPARA_SITUACAO_TRIBUTARIA")),
          ipi(db, QStringLiteral("VORNA_MAT.SQ_DEPARA_ST_IPI")),
          pisCofins(db, QStringLiteral("VORNA_MAT.SQ_DEPARA_ST_PIS_COFINS")),
          custo(db, QStringLiteral("VORNA_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA")),
          titulo(db, QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR")),
          documento(db, QStringLiteral("VORNA_MAT.SQ_NOTA_ENTRADA_DOCUMENTOS")),
          parametroCte(db, QStringLiteral("VORNA_MAT.SQ_PARAMETRO_IMPORT_XML_CTE")),
          despesaViagem(db, QStringLiteral("VORNA_FIS.SQ_CTE_VIAGEM_DESPESA"))
    {
    }
    data::SequenceBlock nota, senha, item, materialFornecedor, cfop, icms, ipi, pisCofins, custo, titulo, documento,
        parametroCte, despesaViagem;
};

}  // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::Etapa(const QString& nome)
{
    if (AntesDaEtapa)
        AntesDaEtapa(nome);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::B_GravaClick()
{
    ui::ScopedPrompts escopo(*prompts_);
    if (const double pendente = NotaDeImportacaoPendente(CodigoEmpresa, ChaveGravada())) {
        RetomaImportacao(pendente);
        return;
    }
    const double categoriaCampo = edt_CategoriaEntrada->Text().trimmed().toDouble();
    if (categoriaCampo != 0)
        SeqCategoriaEntrada = categoriaCampo;
    VerificaAntesDaGravacao();

    data::Database& db = BancoImportacao();
    const QString numero = Q(lido_.NumeroNota);
    double sequencial = 0;
    try {
        for (data::MemTable* t : {RxMemoryData, RxMDistribuicaoCusto})
            if (t->State() == data::dsEdit || t->State() == data::dsInsert)
                t->Post();
        VerificaGrade();
        RateiaCustoOrdemCompra();
        RateiaCustoMultiCte();
        RateiaCustoFrete();
        if (regrasGravacao_.verificaDistribuicao)
            VerificaCustoPorMaterial();
        VerificaTitulos();
        VerificaEntidade();

        const int itens = RxMemoryData->RecordCount();
        RxMDistribuicaoCusto->SetFiltered(false);
        data::UnitOfWork::RefuseOpenTransaction(db);
        GravChaves chaves(db);
        chaves.nota.Draw(1);
        chaves.senha.Draw(1);
        chaves.item.Draw(itens);
        chaves.materialFornecedor.Draw(itens);
        chaves.cfop.Draw(itens);
        chaves.icms.Draw(itens);
        chaves.ipi.Draw(itens);
        chaves.pisCofins.Draw(itens);
        chaves.custo.Draw(RxMDistribuicaoCusto->RecordCount());
        chaves.titulo.Draw(RxMTitulos->RecordCount());
        chaves.documento.Draw(RxMemoryDocRelacionados->RecordCount());
        chaves.parametroCte.Draw(vTipoDocumentoXML == u"CTe" ? 1 : 0);
        chaves.despesaViagem.Draw(LinhasComViagem());

        {
            // The item grid follows none of the rows the writes walk.
            const data::ControlsHeld parada(*RxMemoryData);
            data::UnitOfWork unidade(db);
            sequencial = chaves.nota.Next();
            Etapa(QStringLiteral("cabecalho"));
            GravaCabecalho(sequencial, chaves.senha.Next());
            verificaOrdemCompraDireta();
            Etapa(QStringLiteral("ordens de animais"));
            GravaOrdensAnimais(sequencial);
            GravaBoletins(sequencial);
            Etapa(QStringLiteral("produtos do fornecedor"));
            if (AprendizadoSubstituto.produtosFornecedor)
                AprendizadoSubstituto.produtosFornecedor(chaves.materialFornecedor);
            else
                AprendeProdutosFornecedor(chaves.materialFornecedor);
            AgrupaItens();
            Etapa(QStringLiteral("mapeamentos"));
            if (AprendizadoSubstituto.unidadesECodigos)
                AprendizadoSubstituto.unidadesECodigos(chaves.cfop, chaves.icms, chaves.ipi, chaves.pisCofins);
            else
                AprendeUnidadesECodigos(chaves.cfop, chaves.icms, chaves.ipi, chaves.pisCofins);
            Etapa(QStringLiteral("itens"));
            GravaItens(sequencial, chaves.item, chaves.parametroCte);
            Etapa(QStringLiteral("custos"));
            GravaCustos(sequencial, chaves.custo, chaves.despesaViagem);
            if (regrasGravacao_.geraTributacaoItens) {
                Etapa(QStringLiteral("tributacao"));
                data::Params p;
                GravP(p, "SEQ", sequencial);
                db.ExecSQL(QStringLiteral("BEGIN VORNA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(:SEQ); END;"), p);
            }
            GravaOrdensCompra(sequencial);
            Etapa(QStringLiteral("titulos"));
            GravaTitulos(sequencial, chaves.titulo);
            Etapa(QStringLiteral("referencias"));
            gravaDocumentosReferenciados(sequencial, chaves.documento);
            if (regrasGravacao_.atualizaCaixasTransferencia) {
                data::Params p;
                GravP(p, "SEQ", sequencial);
                db.ExecSQL(QStringLiteral("BEGIN vorna_pcp.pkg_ordem_transferencia.atualiza_qtde_cx_nota_entrada(:SEQ); "
                                          "END;"),
                           p);
            }
            Etapa(QStringLiteral("xml"));
            gravaXMLNotaEntrada(sequencial);
            RegistraEtapasPendentes(db, sequencial, EtapasDepoisDoCommit());
            vImportacaoComInconsistencia = false;
            vImportacaoXML = true;
            unidade.Commit();
        }
        sequencialGravado_ = sequencial;
    } catch (const std::exception& e) {
        // Nothing is stored: the unit of work has rolled back.
        if (regrasGravacao_.falha == RegrasGravacao::Falha::Propria)
            throw;
        QString mensagem;
        if (const auto* dados = dynamic_cast<const data::DataError*>(&e))
            mensagem = dados->Message();
        else if (const auto* falha = dynamic_cast<const ui::PromptFailure*>(&e))
            mensagem = falha->Text();
        else
            mensagem = QString::fromUtf8(e.what());
        if (regrasGravacao_.falha == RegrasGravacao::Falha::NaoRealizada)
            throw data::DataError(QStringLiteral("Importação não realizada!\r\r") + mensagem);
        throw data::DataError(QStringLiteral("Erro ao importar nota ") + numero + QStringLiteral(" - ") + mensagem);
    }
    if (regrasGravacao_.conclusao == RegrasGravacao::Conclusao::FechaEConfirma)
        DepoisDaGravacao(sequencial);
    else
        ConcluiRevisao(sequencial);
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ChaveGravada() const
{
    return Q(lido_.ChaveAcessoNFe).remove(QStringLiteral("NFe"));
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaCabecalho(double sequencial, double senha)
{
    data::Database& db = BancoImportacao();
    const QString chave = ChaveGravada();
    RecusaChaveRepetida(db, chave);
    data::Params p;
    ParametrosDoCabecalho(p, sequencial, senha, chave);
    ParametrosDaReforma(p);
    const double valorTotal = GravNumero(lido_.ValorTotal);
    GravP(p, "TOTAL", Decimal::FromDouble(valorTotal).Round(2, RoundingMode::HalfEven).ToDouble());

    static const QString sql = QStringLiteral(
        "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_CLIENTE, CODIGO_EMPRESA, "
        "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS, "
        "TOTAL_PRODUTOS, SENHA, CONFERIDA, VALOR_IPI, FRETE, SITUACAO, VALOR_TRANSFERIDO, SEQUENCIAL_CATEGORIA_ENTRADA, "
        "USUARIO, TIPO_FRETE, PESO_BRUTO, PESO_LIQUIDO, ESPECIE_VOLUMES, DATA_LIVRO, SUBSTITUICAO_ICMS, ORIGEM, UF, "
        "COMPLEMENTO, VALOR_SERVICO, IMPRESSAO_BASE_ICMS, PLACA_VEICULO, CODIGO_INDICE, NECESSITA_AJUSTE_MANUAL, "
        "CHAVE_ACESSO_NFE, UF_PLACA, ACERTO_PESSOA_JURIDICA, VALOR_IMPOSTO_IMPORTACAO, ID_MODELO_DOCUMENTO_EFD, "
        "SEQUENCIAL_CONDICAO_PAGAMENTO, IMPORTADA, ORIGEM_FRETE, DESTINO_FRETE, ID_MODALIDADE_TRANSPORTE, ID_CONTRATO, "
        "VENCIMENTO_PARCELA, VALOR_FCP_ST, VALOR_FCP_ST_RET, BASE_CALCULO_IBS_CBS, VALOR_DIFERIMENTO_IBS_UF, "
        "VALOR_IBS_UF_DEVOLVIDO, VALOR_TOTAL_IBS_UF, VALOR_DIFERIMENTO_IBS_MUN, VALOR_IBS_MUN_DEVOLVIDO, "
        "VALOR_TOTAL_IBS_MUN, VALOR_TOTAL_IBS, VALOR_TOTAL_PRESUMIDO_IBS, VALOR_TOTAL_PRESUMIDO_IBS_SUS, "
        "VALOR_DIFERIMENTO_CBS, VALOR_CBS_DEVOLVIDO, VALOR_TOTAL_CBS, VALOR_TOTAL_PRESUMIDO_CBS, "
        "VALOR_TOTAL_PRESUMIDO_CBS_SUS, BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS, ISENTOS_ICMS, OUTRAS_ICMS, BASE_IPI, "
        "ALIQUOTA_IPI, ISENTOS_IPI, OUTRAS_IPI) VALUES (:SEQ, :FORNECEDOR, :CLIENTE, :EMPRESA, :NUMERO, :SERIE, :ESPECIE, "
        ":EMISSAO, :ENTRADA, :DESPESAS, :TOTAL, :DESCONTOS, :PRODUTOS, :SENHA, 'N', :IPI, :FRETE, 'A', 0, :CATEGORIA, "
        ":USUARIO, :TIPO_FRETE, :PESO_BRUTO, :PESO_LIQUIDO, :ESP_VOL, :LIVRO, :ST, 'M', :UF, 0, :SERVICO, 0, :PLACA, 1, "
        "0, :CHAVE, :UF_PLACA, 0, 0, :MODELO, NULL, 1, :ORIGEM_FRETE, :DESTINO_FRETE, :MODALIDADE, :CONTRATO, "
        ":VENC_PARCELA, :FCP_ST, :FCP_ST_RET, :BASE_CALCULO_IBS_CBS, :VALOR_DIFERIMENTO_IBS_UF, :VALOR_IBS_UF_DEVOLVIDO, "
        ":VALOR_TOTAL_IBS_UF, :VALOR_DIFERIMENTO_IBS_MUN, :VALOR_IBS_MUN_DEVOLVIDO, :VALOR_TOTAL_IBS_MUN, "
        ":VALOR_TOTAL_IBS, :VALOR_TOTAL_PRESUMIDO_IBS, :VALOR_TOTAL_PRESUMIDO_IBS_SUS, :VALOR_DIFERIMENTO_CBS, "
        ":VALOR_CBS_DEVOLVIDO, :VALOR_TOTAL_CBS, :VALOR_TOTAL_PRESUMIDO_CBS, :VALOR_TOTAL_PRESUMIDO_CBS_SUS, "
        "0, 0, 0, 0, 0, 0, 0, 0, 0)");
    db.ExecSQL(sql, p);
    valorTotalGravado_ = valorTotal;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::RecusaChaveRepetida(data::Database& db, const QString& chave)
{
    // One invoice per key and company: a second session waits here for the first
    // one's commit and then finds its invoice. It waits no longer than a clerk
    // would (the first one's clerk may have a message open): then nothing is
    // stored and it says to try again.
    db.ExecSQL(QStringLiteral("LOCK TABLE VORNA_MAT.NOTA_ENTRADA IN SHARE ROW EXCLUSIVE MODE WAIT 10"));
    const auto existente = GravLinhas(QStringLiteral("SELECT NOTA_ENTRADA, DATA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA "
                                                   "WHERE CODIGO_EMPRESA = :E AND CHAVE_ACESSO_NFE = :C"),
                                    {{"E", CodigoEmpresa}, {"C", chave}});
    if (!chave.isEmpty() && !existente.empty())
        GravFalha(QStringLiteral("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\r\r"
                                 "Documento: ") +
                  TextoDe(existente.front()[0]) + QStringLiteral("\rData de Entrada: ") +
                  existente.front()[1].toDateTime().toString(QStringLiteral("dd/MM/yyyy")));
}

// The invoice's columns from the document read and the form.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ParametrosDoCabecalho(data::Params& p, double sequencial, double senha, const QString& chave)
{
    const QString especieForm = Q(lido_.Especie);
    const QString especie = (especieForm == u"55" || especieForm == u"NFe") ? QStringLiteral("NFe")
                            : (especieForm == u"57" || especieForm == u"CTe") ? QStringLiteral("CTe")
                                                                              : QStringLiteral("NF");
    const bool cte = vTipoDocumentoXML == u"CTe";
    const bool servico = vCategoriaServico != 0;
    GravP(p, "SEQ", sequencial);
    GravP(p, "FORNECEDOR", devolucaoCategoria_ == 0 ? QVariant(codFornec) : GravNulo());
    GravP(p, "CLIENTE", devolucaoCategoria_ != 0 ? QVariant(codigoClienteGravacao_) : GravNulo());
    GravP(p, "EMPRESA", CodigoEmpresa);
    GravP(p, "NUMERO", Q(lido_.NumeroNota));
    GravP(p, "SERIE", Q(lido_.Serie));
    GravP(p, "ESPECIE", especie);
    GravP(p, "EMISSAO", QDateTime(edt_DataEmi->Date(), QTime(0, 0)));
    GravP(p, "ENTRADA", QDateTime(edt_Data->Date(), QTime(0, 0)));
    GravP(p, "LIVRO", QDateTime(edt_Data->Date(), QTime(0, 0)));
    GravP(p, "DESPESAS", GravNumero(lido_.DespesasAcessorias));
    GravP(p, "DESCONTOS", GravNumero(lido_.Descontos));
    GravP(p, "PRODUTOS", servico ? 0.0 : GravNumero(lido_.TotalProdutos));
    GravP(p, "SENHA", senha);
    GravP(p, "IPI", GravNumero(lido_.ValorIPINota));
    GravP(p, "FRETE", GravNumero(lido_.ValorFrete));
    GravP(p, "CATEGORIA", SeqCategoriaEntrada.toDouble());
    GravP(p, "USUARIO", core::UsuarioAtual());
    GravP(p, "TIPO_FRETE", cte || Q(lido_.modFrete) == u"0" ? QStringLiteral("C") : QStringLiteral("F"));
    GravP(p, "PESO_BRUTO", GravNumero(lido_.PesoBruto));
    GravP(p, "PESO_LIQUIDO", GravNumero(lido_.PesoLiquido));
    GravP(p, "ESP_VOL", Q(lido_.EspVol));
    GravP(p, "ST", GravNumero(lido_.SubstituicaoICMS));
    GravP(p, "UF", UF);
    GravP(p, "SERVICO", !servico ? 0.0 : GravNumero(cte ? lido_.valorServico : lido_.TotalProdutos));
    GravP(p, "PLACA", Q(lido_.PlacaTransporte));
    GravP(p, "CHAVE", chave);
    GravP(p, "UF_PLACA", Q(lido_.UFTransportadora));
    const auto modelo = GravLinhas(QStringLiteral("SELECT ID_MODELO_DOCUMENTO_EFD FROM VORNA_FIS.MODELO_DOCUMENTO_EFD "
                                                "WHERE CODIGO = :C"),
                                 {{"C", especieForm}});
    GravP(p, "MODELO", modelo.empty() ? GravNulo() : modelo.front()[0]);
    const auto cidade = [this](const std::string& ibge) -> QVariant {
        if (!regrasGravacao_.cidadesDoFrete || Q(ibge).trimmed().isEmpty())
            return {};
        const auto l = GravLinhas(QStringLiteral("SELECT CODIGO_CIDADE FROM VORNA_FIN.CIDADE WHERE CODIGO_CIDADE = :C"),
                                {{"C", Q(ibge).toDouble()}});
        return l.empty() ? QVariant() : l.front()[0];
    };
    GravP(p, "ORIGEM_FRETE", cidade(lido_.cMunicipioOrigem));
    GravP(p, "DESTINO_FRETE", cidade(lido_.cMunicipioDestino));
    GravP(p, "MODALIDADE", vIdModalidadeTransporte > 0 ? QVariant(vIdModalidadeTransporte) : GravNulo());
    GravP(p, "CONTRATO", contrato_despesa == 1 ? QVariant(edtContrato->Text().trimmed().toDouble()) : GravNulo());
    GravP(p, "VENC_PARCELA",
          contrato_despesa == 1 ? QVariant(QDateTime(edtDataVencimento->Date(), QTime(0, 0))) : GravNulo());
    GravP(p, "FCP_ST", GravNumero(lido_.Valor_FCP_ST));
    GravP(p, "FCP_ST_RET", GravNumero(lido_.Valor_FCP_ST_RET));
}

// The reform's totals, when its dates have come, for a purchase's NF-e; zero otherwise.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ParametrosDaReforma(data::Params& p)
{
    const bool cte = vTipoDocumentoXML == u"CTe";
    static const char* const kTotais[][2] = {
        {"IBSCBSTot_vBCIBSCBS", "BASE_CALCULO_IBS_CBS"},
        {"IBSCBSTot_gIBS_gIBSUF_vDif", "VALOR_DIFERIMENTO_IBS_UF"},
        {"IBSCBSTot_gIBS_gIBSUF_vDevTrib", "VALOR_IBS_UF_DEVOLVIDO"},
        {"IBSCBSTot_gIBS_gIBSUF_vIBSUF", "VALOR_TOTAL_IBS_UF"},
        {"IBSCBSTot_gIBS_gIBSMun_vDif", "VALOR_DIFERIMENTO_IBS_MUN"},
        {"IBSCBSTot_gIBS_gIBSMun_vDevTrib", "VALOR_IBS_MUN_DEVOLVIDO"},
        {"IBSCBSTot_gIBS_gIBSMun_vIBSMun", "VALOR_TOTAL_IBS_MUN"},
        {"IBSCBSTot_gIBS_vIBS", "VALOR_TOTAL_IBS"},
        {"IBSCBSTot_gIBS_vCredPres", "VALOR_TOTAL_PRESUMIDO_IBS"},
        {"IBSCBSTot_gIBS_vCredPresCondSus", "VALOR_TOTAL_PRESUMIDO_IBS_SUS"},
        {"IBSCBSTot_gCBS_vDif", "VALOR_DIFERIMENTO_CBS"},
        {"IBSCBSTot_gCBS_vDevTrib", "VALOR_CBS_DEVOLVIDO"},
        {"IBSCBSTot_gCBS_vCBS", "VALOR_TOTAL_CBS"},
        {"IBSCBSTot_gCBS_vCredPres", "VALOR_TOTAL_PRESUMIDO_CBS"},
        {"IBSCBSTot_gCBS_vCredPresCondSus", "VALOR_TOTAL_PRESUMIDO_CBS_SUS"},
    };
    for (const auto& par : kTotais)
        GravP(p, par[1], 0.0);
    const QDate hoje = core::DataHoraServidor().date();
    const QVariant inicio = core::LeConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA"));
    const QVariant vigor = core::LeConfiguracao(QStringLiteral("INICIO_VIGOR_REF_TRIBUTARIA"));
    vTributacaoIBSCBS = !vigor.isNull() && devolucaoCategoria_ == 0 &&
                        (inicio.isNull() || hoje >= inicio.toDateTime().date()) && hoje >= vigor.toDateTime().date();
    // The reform's totals stand beside the invoice's: vNF already is what the
    // supplier charges, and the payables add up to it.
    if (vTributacaoIBSCBS && !cte && !lido_.ibsCbsTotal.linhas.empty()) {
        for (const auto& par : kTotais) {
            const std::string& v = lido_.ibsCbsTotal.Valor(0, par[0]);
            p.FindParam(QString::fromLatin1(par[1]))->SetValue(v.empty() ? QVariant() : QVariant(GravNumero(v)));
        }
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaOrdensAnimais(double sequencial)
{
    if (ordem_compra_animais != 1 || RxMemoryOcAnimais->IsEmpty())
        return;
    try {
        for (RxMemoryOcAnimais->First(); !RxMemoryOcAnimais->Eof(); RxMemoryOcAnimais->Next()) {
            data::Params p;
            GravP(p, "SEQ", sequencial);
            GravP(p, "OC", RxMemoryOcAnimais->FieldByName(u"ID_ORDEM_COMPRA_GADO").Value());
            BancoImportacao().ExecSQL(
                QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO (ID_NOTA_ENTRADA_ORD_COMP_GADO, "
                               "SEQUENCIAL_NOTA_ENTRADA, ID_ORDEM_COMPRA_GADO) VALUES "
                               "(VORNA_MAT.SQ_NOTA_ENTRADA_ORD_COMP_GADO.NEXTVAL, :SEQ, :OC)"),
                p);
        }
    } catch (const data::DataError& e) {
        GravFalha(PrefixoFalha() +
                  QStringLiteral("Operação não realizada! Problemas ao adicionar o Ordem de Compra de Animais!") +
                  e.Message());
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaBoletins(double sequencial)
{
    if (solicita_boletim_ocorrencia != 1 || RxMemoryBO->IsEmpty())
        return;
    const bool marcaNota = q_CategoriaEntrada->FieldByName(u"IMPRIME_NOTA_DEVOLUCAO").AsInteger() == 0;
    try {
        for (RxMemoryBO->First(); !RxMemoryBO->Eof(); RxMemoryBO->Next()) {
            data::Params p;
            GravP(p, "SEQ", sequencial);
            GravP(p, "BO", RxMemoryBO->FieldByName(u"ID_BOLETIM_OCORRENCIA_DEV").Value());
            GravP(p, "MARCA", marcaNota ? 1 : 0);
            BancoImportacao().ExecSQL(
                QStringLiteral("UPDATE VORNA_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = :SEQ, "
                               "NOTA_ENTRADA = DECODE(:MARCA, 1, 1, NOTA_ENTRADA) WHERE ID_BOLETIM_OCORRENCIA_DEV = :BO "
                               "AND NVL(OPERACAO, ' ') <> 'R'"),
                p);
        }
        if (GRB_RegraFinanceira->Visible()) {
            cxDB_RegraFinanceira->SetEnabled(true);
            if (boletimVendaCartao(sequencial)) {
                data::Params p;
                GravP(p, "SEQ", sequencial);
                BancoImportacao().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET REGRA_FINANCEIRA_DEVOLUCAO "
                                                         "= 'R' WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQ"),
                                          p);
                cxDB_RegraFinanceira->SetItemIndex(0);
                cxDB_RegraFinanceira->SetEnabled(false);
            }
        }
    } catch (const data::DataError& e) {
        // The whole unit rolls back, the bulletin's link with it.
        GravFalha(PrefixoFalha() + QStringLiteral("Operação não realizada! Problemas ao adicionar o B.O.!") +
                  e.Message());
    }
}

namespace {

// The materials of the grid, bound as :K0, :K1 ... in lists of 500: "(...)"
// texts for an IN, each with its parameters.
std::vector<std::pair<QString, data::Params>> GravListasMateriais(const std::vector<double>& materiais)
{
    std::vector<std::pair<QString, data::Params>> listas;
    for (std::size_t inicio = 0; inicio < materiais.size(); inicio += 500) {
        QStringList nomes;
        data::Params p;
        for (std::size_t i = inicio; i < std::min(materiais.size(), inicio + 500); ++i) {
            const QString nome = QStringLiteral("K%1").arg(i - inicio);
            nomes << u':' + nome;
            p.CreateParam(data::ftFloat, nome).SetAsFloat(materiais[i]);
        }
        listas.emplace_back(u'(' + nomes.join(QStringLiteral(", ")) + u')', std::move(p));
    }
    return listas;
}

std::vector<double> GravMateriaisDaGrade(MemTable& t)
{
    std::set<double> vistos;
    std::vector<double> materiais;
    for (t.First(); !t.Eof(); t.Next())
        if (vistos.insert(GravCampo(t, u"ProdutoPara")).second)
            materiais.push_back(GravCampo(t, u"ProdutoPara"));
    return materiais;
}

}  // namespace

// What the mappings of this supplier, these materials and this category hold
// is read once; each row then reads it and the save's own writes from memory
// (the same answers the tables give inside the unit), and writes only what
// changes, so the first failure and the rows left are as if row by row.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AprendeProdutosFornecedor(data::SequenceBlock& chaves)
{
    data::Database& db = BancoImportacao();
    MemTable& t = *RxMemoryData;
    struct Mapeamento {
        QVariant sequencial;
        QString codigo;
        double material;
        // Only mappings of a material that still exists are the material's;
        // every one still holds its code for the supplier.
        bool materialExiste;
    };
    // Every mapping of the supplier, in key order.
    std::vector<Mapeamento> mapeados;
    for (const auto& l : GravLinhas(QStringLiteral("SELECT MF.CODIGO_MATERIAL, MF.SEQUENCIAL_MATERIAL_FORNECEDOR, "
                                                   "MF.CODIGO_MATERIAL_FORNECEDOR, M.CODIGO_MATERIAL "
                                                   "FROM VORNA_MAT.MATERIAL_FORNECEDOR MF "
                                                   "LEFT JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL "
                                                   "WHERE MF.CODIGO_FORNECEDOR = :F ORDER BY "
                                                   "MF.SEQUENCIAL_MATERIAL_FORNECEDOR"),
                                    {{"F", codFornec}}))
        mapeados.push_back({l[1], TextoDe(l[2]), NumeroDe(l[0]), !l[3].isNull()});
    for (t.First(); !t.Eof(); t.Next()) {
        const QString de = GravTexto(t, u"ProdutoDe");
        QString digitos;
        for (const QChar c : de)
            if (c.isDigit())
                digitos += c;
        if (digitos.isEmpty())
            continue;
        const double material = GravCampo(t, u"ProdutoPara");
        const auto doMaterial = [&](const Mapeamento& m) { return m.materialExiste && m.material == material; };
        const auto primeiro = std::find_if(mapeados.begin(), mapeados.end(), doMaterial);
        if (primeiro != mapeados.end()) {
            if (primeiro->codigo == de)
                continue;
            if (std::any_of(primeiro, mapeados.end(),
                            [&](const Mapeamento& m) { return doMaterial(m) && m.codigo == digitos; }))
                continue;
        }
        // A supplier's code names one of its materials: a code learned for
        // another material is moved to this one, so the clerk's correction is
        // what the next import proposes.
        bool movido = false;
        for (Mapeamento& m : mapeados) {
            if (m.codigo != digitos)
                continue;
            data::Params p;
            GravP(p, "SEQ", m.sequencial);
            GravP(p, "M", material);
            GravP(p, "D", GravTexto(t, u"DescricaoProdutoPara"));
            const long long gravadas = db.ExecSQL(
                QStringLiteral("UPDATE VORNA_MAT.MATERIAL_FORNECEDOR SET CODIGO_MATERIAL = :M, DESCRICAO = :D, "
                               "CODIGO_UNIDADE_MEDIDA = (SELECT UNIDADE FROM VORNA_MAT.MATERIAL WHERE "
                               "CODIGO_MATERIAL = :M) WHERE SEQUENCIAL_MATERIAL_FORNECEDOR = :SEQ AND EXISTS "
                               "(SELECT 1 FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :M)"),
                p);
            // A material that does not exist takes nothing over.
            if (gravadas > 0) {
                m.material = material;
                m.materialExiste = true;
            }
            movido = true;
        }
        if (movido)
            continue;
        if (primeiro == mapeados.end()) {
            const double sequencial = chaves.Next();
            data::Params p;
            GravP(p, "SEQ", sequencial);
            GravP(p, "F", codFornec);
            GravP(p, "M", material);
            GravP(p, "D", GravTexto(t, u"DescricaoProdutoPara"));
            GravP(p, "C", digitos);
            const long long gravadas = db.ExecSQL(
                QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL_FORNECEDOR (SEQUENCIAL_MATERIAL_FORNECEDOR, "
                               "CODIGO_FORNECEDOR, CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
                               "CODIGO_MATERIAL_FORNECEDOR) SELECT :SEQ, :F, :M, :D, UNIDADE, VORNA.SO_NUMERO(:C) "
                               "FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :M"),
                p);
            // A material that does not exist learns nothing, and is not found next time either.
            if (gravadas > 0) {
                const auto depois = std::find_if(mapeados.begin(), mapeados.end(), [&](const Mapeamento& m) {
                    return m.sequencial.toDouble() > sequencial;
                });
                mapeados.insert(depois, {sequencial, digitos, material, true});
            }
            continue;
        }
        data::Params p;
        GravP(p, "SEQ", primeiro->sequencial);
        GravP(p, "C", digitos);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.MATERIAL_FORNECEDOR SET CODIGO_MATERIAL_FORNECEDOR = "
                                  "VORNA.SO_NUMERO(:C) WHERE SEQUENCIAL_MATERIAL_FORNECEDOR = :SEQ"),
                   p);
        primeiro->codigo = digitos;
    }
}

namespace {

// (material, unit) -> (factor, default) of the conversions stored.
struct ConversaoGravada {
    double fator;
    bool padrao;
};
using ConversoesGravadas = std::map<std::pair<double, QString>, ConversaoGravada>;

ConversoesGravadas LeConversoes(MemTable& t)
{
    ConversoesGravadas conversoes;
    for (auto& [lista, p] : GravListasMateriais(GravMateriaisDaGrade(t)))
        for (const auto& l : GravLinhas(QStringLiteral("SELECT CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
                                                       "NVL(UNIDADE_DEFAULT, 0) FROM VORNA_MAT.CONVERSAO_UNIDADE WHERE "
                                                       "CODIGO_MATERIAL IN ") +
                                            lista,
                                        p)) {
            ConversaoGravada& c = conversoes[{NumeroDe(l[0]), TextoDe(l[1])}];
            c.fator = NumeroDe(l[2]);
            c.padrao = c.padrao || NumeroDe(l[3]) == 1;
        }
    return conversoes;
}

// The row's purchase unit as a conversion of its material: written when
// new, its factor brought up to date unless it is the material's default.
void AprendeConversao(data::Database& db, MemTable& t, ConversoesGravadas& conversoes)
{
    const double material = GravCampo(t, u"ProdutoPara");
    const QString unidade = GravTexto(t, u"UnidadeMedida").toUpper();
    if (unidade.isEmpty())
        return;
    const double fator = GravCampo(t, u"FatorConversao");
    data::Params p;
    GravP(p, "M", material);
    GravP(p, "U", unidade);
    GravP(p, "FATOR", fator);
    const auto achada = conversoes.find({material, unidade});
    if (achada == conversoes.end()) {
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, "
                                  "UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, UNIDADE_DEFAULT) VALUES (:M, :U, "
                                  ":FATOR, 0)"),
                   p);
        conversoes[{material, unidade}] = {fator, false};
    } else if (!achada->second.padrao && achada->second.fator != fator) {
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.CONVERSAO_UNIDADE SET FATOR_CONVERSAO = :FATOR WHERE "
                                  "CODIGO_MATERIAL = :M AND UNIDADE_MEDIDA_CONVERSAO = :U"),
                   p);
        achada->second.fator = fator;
    }
}

struct MapaDePara {
    const char* tabela;
    const char* chave;
    const char* colunaDe;
    const char* colunaPara;
    data::SequenceBlock* chaves;
    // "De" -> "Para" as the table holds them now; none when rows of one
    // "De" disagree (two saves learned it at once), so the next save that
    // teaches it sets them all again.
    std::map<QString, std::optional<QString>> gravados;
};
// The CFOP, ICMS, IPI and PIS/COFINS tables, in the order of a row's codes.
using MapasDePara = std::array<MapaDePara, 4>;
constexpr std::size_t kMapaIpi = 2;
constexpr std::size_t kMapaPisCofins = 3;

// Table and column names are this code's own, never the document's.
void LeMapas(MapasDePara& mapas, double categoria)
{
    for (MapaDePara& m : mapas)
        for (const auto& l : GravLinhas(QStringLiteral("SELECT %2, %3 FROM VORNA_MAT.%1 WHERE "
                                                       "SEQUENCIAL_CATEGORIA_ENTRADA = :CAT")
                                            .arg(QString::fromLatin1(m.tabela), QString::fromLatin1(m.colunaDe),
                                                 QString::fromLatin1(m.colunaPara)),
                                        {{"CAT", categoria}})) {
            const auto [lido, novo] = m.gravados.emplace(TextoDe(l[0]), TextoDe(l[1]));
            if (!novo && lido->second != TextoDe(l[1]))
                lido->second.reset();
        }
}

std::set<QString> IpisCadastrados()
{
    std::set<QString> ipis;
    for (const auto& l : GravLinhas(QStringLiteral("SELECT LPAD(CODIGO_SITUACAO_IPI, 3, '0') FROM "
                                                   "VORNA_FIS.SITUACAO_TRIBUTARIA_IPI"),
                                    data::Params()))
        ipis.insert(TextoDe(l[0]));
    return ipis;
}

// The row's codes learned for the category: a new "De" inserted (an IPI code
// only when the register knows it), a known one given the row's "Para".
void AprendeCodigos(data::Database& db, MemTable& t, double categoria, MapasDePara& mapas,
                    const std::set<QString>& ipisCadastrados, const QString& prefixoFalha)
{
    QString ipiDe = GravTexto(t, u"IpiDe").trimmed();
    ipiDe = ipiDe.isEmpty() ? QStringLiteral("049") : GravPad3(ipiDe);
    QString icmsDe = GravTexto(t, u"IcmsDe").trimmed();
    if (icmsDe.isEmpty())
        icmsDe = QStringLiteral("000");
    const std::pair<QString, QString> codigos[] = {
        {GravTexto(t, u"CfopDe"), GravTexto(t, u"CfopPara")},
        {icmsDe, GravTexto(t, u"IcmsPara")},
        {ipiDe, GravPad3(GravTexto(t, u"IpiPara").trimmed())},
        {GravTexto(t, u"CofinsDe"), GravTexto(t, u"CofinsPara")},
    };
    for (std::size_t i = 0; i < mapas.size(); ++i) {
        MapaDePara& m = mapas[i];
        const auto& [de, para] = codigos[i];
        if (i == kMapaPisCofins && GravTexto(t, u"CofinsDe").trimmed().isEmpty())
            continue;
        const QString tabela = QStringLiteral("VORNA_MAT.") + QString::fromLatin1(m.tabela);
        const QString colunaDe = QString::fromLatin1(m.colunaDe), colunaPara = QString::fromLatin1(m.colunaPara);
        data::Params p;
        GravP(p, "CAT", categoria);
        GravP(p, "DE", de);
        GravP(p, "PARA", para);
        const auto achado = m.gravados.find(de);
        if (achado != m.gravados.end()) {
            // Learned already with this "Para" (by an earlier import or row): nothing changes.
            if (achado->second != para) {
                db.ExecSQL(QStringLiteral("UPDATE %1 SET %3 = :PARA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CAT AND "
                                          "%2 = :DE")
                               .arg(tabela, colunaDe, colunaPara),
                           p);
                achado->second = para;
            }
            continue;
        }
        if (i == kMapaIpi && !ipisCadastrados.contains(de))
            GravFalha(prefixoFalha + QStringLiteral("Operação não realizada! A situaçao tributária de IPI(") + de +
                      QStringLiteral(") nao esta cadastrada!"));
        GravP(p, "ID", m.chaves->Next());
        db.ExecSQL(QStringLiteral("INSERT INTO %1 (%4, SEQUENCIAL_CATEGORIA_ENTRADA, %2, %3) VALUES (:ID, :CAT, :DE, "
                                  ":PARA)")
                       .arg(tabela, colunaDe, colunaPara, QString::fromLatin1(m.chave)),
                   p);
        m.gravados.emplace(de, para);
    }
}

} // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AprendeUnidadesECodigos(data::SequenceBlock& cfop, data::SequenceBlock& icms,
                                                                       data::SequenceBlock& ipi,
                                                                       data::SequenceBlock& pisCofins)
{
    data::Database& db = BancoImportacao();
    const double categoria = edt_CategoriaEntrada->Text().trimmed().toDouble();
    MemTable& t = *RxMemoryData;
    ConversoesGravadas conversoes = LeConversoes(t);
    MapasDePara mapas{{
        {"DEPARA_NATUREZA_OPERACAO", "ID_DEPARA_NATUREZA_OPERACAO", "CODIGO_NATUREZA_OPERACAO_DE",
         "CODIGO_NATUREZA_OPERACAO_PARA", &cfop, {}},
        {"DEPARA_SITUACAO_TRIBUTARIA", "ID_DEPARA_ST", "CODIGO_ST_DE", "CODIGO_ST_PARA", &icms, {}},
        {"DEPARA_SITUACAO_TRIBUTARIA_IPI", "ID_DEPARA_ST_IPI", "CODIGO_SITUACAO_IPI_DE", "CODIGO_SITUACAO_IPI_PARA", &ipi,
         {}},
        {"DEPARA_ST_PIS_COFINS", "ID_DEPARA_ST_PIS_COFINS", "CODIGO_ST_PIS_COFINS_DE", "CODIGO_ST_PIS_COFINS_PARA",
         &pisCofins, {}},
    }};
    LeMapas(mapas, categoria);
    const std::set<QString> ipisCadastrados = IpisCadastrados();
    const QString prefixoFalha = PrefixoFalha();
    for (t.First(); !t.Eof(); t.Next()) {
        AprendeConversao(db, t, conversoes);
        if (!GravAgrupa(t))
            AprendeCodigos(db, t, categoria, mapas, ipisCadastrados, prefixoFalha);
    }
}

namespace {

const char16_t* const kSomasAgrupadas[] = {
    u"BaseCalculoIcmsST", u"ValorIcmsST", u"BaseCalculoIPI", u"ValorIPI", u"BaseCalculoPIS", u"BaseCalculoCofins",
    u"ValorPIS", u"ValorCofins", u"BaseCalculoIcms", u"ValorIcms", u"DescontoItem", u"DespesasAcessorias",
    u"BASE_CALCULO_ICMS_ST_RETIDO", u"VALOR_ICMS_ST_RETIDO", u"BASE_CALCULO_FCP_ST", u"VALOR_FCP_ST",
    u"BASE_CALCULO_FCP_ST_RET", u"VALOR_FCP_ST_RET"};
const char16_t* const kAliquotasAgrupadas[] = {u"AliquotaIPI", u"AliquotaPis", u"AliquotaCofins", u"AliquotaIcms",
                                               u"AliquotaIcmsST"};
const char16_t* const kIbsCbsAgrupados[] = {
    u"BASE_CALCULO_IBS_CBS", u"ALIQUOTA_IBS_UF", u"PERC_DIFERIMENTO_IBS_UF", u"VALOR_DIFERIMENTO_IBS_UF",
    u"VALOR_IBS_UF_DEVOLVIDO", u"ALIQUOTA_REDUCAO_IBS_UF", u"ALIQUOTA_EFETIVA_IBS_UF", u"VALOR_IBS_UF",
    u"ALIQUOTA_IBS_MUN", u"PERC_DIFERIMENTO_IBS_MUN", u"VALOR_DIFERIMENTO_IBS_MUN", u"VALOR_IBS_MUN_DEVOLVIDO",
    u"ALIQUOTA_REDUCAO_IBS_MUN", u"ALIQUOTA_EFETIVA_IBS_MUN", u"VALOR_IBS_MUN", u"VALOR_IBS", u"ALIQUOTA_CBS",
    u"PERC_DIFERIMENTO_CBS", u"VALOR_DIFERIMENTO_CBS", u"VALOR_CBS_DEVOLVIDO", u"ALIQUOTA_REDUCAO_CBS",
    u"ALIQUOTA_EFETIVA_CBS", u"VALOR_CBS"};

} // namespace

// What one material's rows add up to while they are folded.
struct TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GrupoItens {
    Decimal valor, quantidade, convertida, frete;
    // By the field's name, not the text's address.
    std::map<std::u16string_view, Decimal> somas;
};

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AgrupaItens()
{
    MemTable& t = *RxMemoryData;
    MemTable& aux = *RxMemoryDataAux;
    aux.Close();
    aux.Open();
    const bool cte = vTipoDocumentoXML == u"CTe";
    const int devolucao = q_CategoriaEntrada->Active() ? q_CategoriaEntrada->FieldByName(u"DEVOLUCAO").AsInteger() : 0;
    const int complemento =
        q_CategoriaEntrada->Active() ? q_CategoriaEntrada->FieldByName(u"NOTA_COMPLEMENTO").AsInteger() : 0;
    const std::vector<int> ordem = GravOrdemItens(t);
    std::size_t i = 0;
    while (i < ordem.size()) {
        GravVaiPara(t, ordem[i]);
        const double material = GravCampo(t, u"ProdutoPara");
        const double remessa = GravCampo(t, u"SequencialNotaSaida");
        if ((devolucao == 0 || regrasGravacao_.quantidadeNaDevolucao) && complemento == 0 &&
            GravCampo(t, u"QuantidadeConvertida") == 0 && !GravAgrupa(t))
            GravFalha(regrasGravacao_.prefixoAviso + QStringLiteral("Atenção! Existem itens sem quantidade informada!\r\nPara gravar o item é "
                                     "necessário que a quantidade esteja preenchida! Por Favor Verifique os itens!"));
        AbreItemAgrupado(cte);
        GrupoItens grupo;
        for (; i < ordem.size(); ++i) {
            GravVaiPara(t, ordem[i]);
            if (GravCampo(t, u"ProdutoPara") != material || GravCampo(t, u"SequencialNotaSaida") != remessa)
                break;
            SomaAoItemAgrupado(grupo, cte);
        }
        FechaItemAgrupado(grupo);
    }
}

// The folded item starts from the first row of its material.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AbreItemAgrupado(bool cte)
{
    MemTable& t = *RxMemoryData;
    MemTable& aux = *RxMemoryDataAux;
    aux.Append();
    for (const char16_t* campo : {u"id_item", u"ProdutoPara", u"DescricaoProdutoPara", u"FatorConversao",
                                  u"QuantidadeCompra", u"AplicacaoDireta", u"QtdeCxPc", u"ProdutoDescricao"})
        aux.FieldByName(campo).SetValue(t.FieldByName(campo).Value());
    if (vImpostoEntradaAutomatico)
        for (const char16_t* campo :
             {u"id_parametro_imp_ent_ICMS", u"id_parametro_imp_ent_IPI", u"id_parametro_imp_ent_PISCOFINS"})
            aux.FieldByName(campo).SetValue(t.FieldByName(campo).Value());
    if (vRealizaApontamentoRetornoNotaRemessa == 1)
        aux.FieldByName(u"SequencialNotaSaida").SetValue(t.FieldByName(u"SequencialNotaSaida").Value());
    if (cte)
        for (const char16_t* campo : kAliquotasAgrupadas)
            aux.FieldByName(campo).SetValue(t.FieldByName(campo).Value());
}

// A row of the material: its values add up; a row marked to group gives the
// quantity instead of adding to it.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::SomaAoItemAgrupado(GrupoItens& grupo, bool cte)
{
    MemTable& t = *RxMemoryData;
    MemTable& aux = *RxMemoryDataAux;
    grupo.valor = grupo.valor + Decimal::FromDouble(GravCampo(t, u"ProdutoValor"));
    if (GravAgrupa(t)) {
        grupo.quantidade = Decimal::FromDouble(GravCampo(t, u"ProdutoQtde"));
        grupo.convertida = Decimal::FromDouble(GravCampo(t, u"QuantidadeConvertida"));
        if (GravCampo(t, u"CodigoAlmoxarifado") > 0)
            aux.FieldByName(u"CodigoAlmoxarifado").SetValue(t.FieldByName(u"CodigoAlmoxarifado").Value());
        for (const char16_t* campo : {u"UnidadeMedida", u"UnidadeMaterial", u"UnidadeEstoque"})
            if (!GravTexto(t, campo).isEmpty())
                aux.FieldByName(campo).SetAsString(GravTexto(t, campo));
    } else {
        grupo.quantidade = grupo.quantidade + Decimal::FromDouble(GravCampo(t, u"ProdutoQtde"));
        grupo.convertida = grupo.convertida + Decimal::FromDouble(GravCampo(t, u"QuantidadeConvertida"));
        for (const char16_t* campo : {u"CodigoAlmoxarifado", u"UnidadeMedida", u"UnidadeMaterial",
                                      u"UnidadeEstoque", u"CfopPara", u"IcmsPara", u"CofinsPara", u"IpiPara"})
            aux.FieldByName(campo).SetValue(t.FieldByName(campo).Value());
        grupo.frete = grupo.frete + Decimal::FromDouble(GravCampo(t, u"ValorFrete"));
    }
    if (!cte)
        for (const char16_t* campo : kAliquotasAgrupadas)
            aux.FieldByName(campo).SetValue(t.FieldByName(campo).Value());
    aux.FieldByName(u"ReducaoIcms").SetValue(t.FieldByName(u"ReducaoIcms").Value());
    for (const char16_t* campo : kSomasAgrupadas)
        grupo.somas[campo] = grupo.somas[campo] + Decimal::FromDouble(GravCampo(t, campo));
    for (const char16_t* campo : {u"ALIQUOTA_ICMS_ST_RETIDO", u"ALIQUOTA_RED_ICMS_ST_RETIDO",
                                  u"ALIQUOTA_CALCULO_FCP_ST", u"ALIQUOTA_CALCULO_FCP_ST_RET",
                                  u"FORMATO_ICMS_ST_RETIDO"})
        aux.FieldByName(campo).SetValue(t.FieldByName(campo).Value());
    if (vTributacaoIBSCBS) {
        for (const char16_t* campo : {u"CST_IBS_CBS", u"ID_CCLASSTRIB_IBS_CBS", u"CCLASS_TRIB"})
            aux.FieldByName(campo).SetValue(t.FieldByName(campo).Value());
        for (const char16_t* campo : kIbsCbsAgrupados)
            if (!t.FieldByName(campo).IsNull())
                aux.FieldByName(campo).SetValue(t.FieldByName(campo).Value());
    }
    if (aux.FieldByName(u"CodigoAlmoxarifado").AsFloat() > 0)
        ultimoAlmoxarifado_ = aux.FieldByName(u"CodigoAlmoxarifado").AsFloat();
}

// The folded item's totals, its unit price and the PIS and COFINS its rates give.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::FechaItemAgrupado(GrupoItens& grupo)
{
    MemTable& aux = *RxMemoryDataAux;
    auto& somas = grupo.somas;
    aux.FieldByName(u"ProdutoValor").SetAsFloat(grupo.valor.ToDouble());
    aux.FieldByName(u"ProdutoQtde").SetAsFloat(grupo.quantidade.ToDouble());
    aux.FieldByName(u"QuantidadeConvertida").SetAsFloat(grupo.convertida.ToDouble());
    aux.FieldByName(u"ProdutoUnitario")
        .SetAsFloat(grupo.quantidade.ToDouble() > 0 ? grupo.valor.ToDouble() / grupo.quantidade.ToDouble() : 0);
    aux.FieldByName(u"ValorFrete").SetAsFloat(grupo.frete.ToDouble());
    for (const char16_t* campo : kSomasAgrupadas)
        aux.FieldByName(campo).SetAsFloat(somas[campo].ToDouble());
    if (!vImpostoEntradaAutomatico) {
        if (somas[u"ValorIcmsST"].ToDouble() > 0)
            aux.FieldByName(u"FORMATO_ICMS_ST_RETIDO").SetAsFloat(1);
        else
            aux.FieldByName(u"FORMATO_ICMS_ST_RETIDO").Clear();
    }
    for (const auto& [valorCampo, aliquota, base] : {std::tuple{u"ValorPIS", u"AliquotaPis", u"BaseCalculoPIS"},
                                                    std::tuple{u"ValorCofins", u"AliquotaCofins", u"BaseCalculoCofins"}})
        if (somas[valorCampo].ToDouble() == 0 && aux.FieldByName(aliquota).AsFloat() > 0)
            aux.FieldByName(valorCampo)
                .SetAsFloat(GravCentavos(aux.FieldByName(aliquota).AsFloat() * aux.FieldByName(base).AsFloat() / 100));
    aux.Post();
}

namespace {

// The item's IBS/CBS columns, bound by their own names.
const char* const kItemIbs[] = {
    "CST_IBS_CBS", "ID_CCLASSTRIB_IBS_CBS", "BASE_CALCULO_IBS_CBS", "ALIQUOTA_IBS_UF", "PERC_DIFERIMENTO_IBS_UF",
    "VALOR_DIFERIMENTO_IBS_UF", "VALOR_IBS_UF_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF",
    "VALOR_IBS_UF", "ALIQUOTA_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN",
    "VALOR_IBS_MUN_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "VALOR_IBS_MUN", "VALOR_IBS",
    "ALIQUOTA_CBS", "PERC_DIFERIMENTO_CBS", "VALOR_DIFERIMENTO_CBS", "VALOR_CBS_DEVOLVIDO",
    "ALIQUOTA_REDUCAO_CBS", "ALIQUOTA_EFETIVA_CBS", "VALOR_CBS"};

// The entry tax rules the item was worked out under, each bound from its field of the row.
const std::pair<const char*, const char*> kRegrasDoItem[] = {{"R_ICMS", "id_parametro_imp_ent_ICMS"},
                                                             {"R_IPI", "id_parametro_imp_ent_IPI"},
                                                             {"R_PISCOFINS", "id_parametro_imp_ent_PISCOFINS"}};

// The ICMS-ST withheld earlier and the FCP-ST, bound by their own names.
const char* const kItemStRetido[] = {"BASE_CALCULO_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO",
                                     "ALIQUOTA_RED_ICMS_ST_RETIDO", "FORMATO_ICMS_ST_RETIDO", "VALOR_ICMS_ST_RETIDO",
                                     "BASE_CALCULO_FCP_ST", "ALIQUOTA_CALCULO_FCP_ST", "VALOR_FCP_ST",
                                     "BASE_CALCULO_FCP_ST_RET", "ALIQUOTA_CALCULO_FCP_ST_RET", "VALOR_FCP_ST_RET"};

std::pair<const char*, const char*> ParamECampo(const char* nome) { return {nome, nome}; }
std::pair<const char*, const char*> ParamECampo(const std::pair<const char*, const char*>& par) { return par; }

// A group of the item's columns, each from its field of the row, or all null
// where the item does not carry the group.
template <typename Lista>
void GravGrupo(data::Params& p, MemTable& linha, const Lista& nomes, bool carrega)
{
    for (const auto& nome : nomes) {
        const auto [param, campo] = ParamECampo(nome);
        GravP(p, param, carrega ? linha.FieldByName(QString::fromLatin1(campo)).Value() : GravNulo());
    }
}

// The insert of one invoice item, its IBS/CBS columns last.
const QString& SqlItemEntrada()
{
    static const QString sql = [] {
        QString colunas, valores;
        for (const char* c : kItemIbs) {
            colunas += QStringLiteral(", ") + QString::fromLatin1(c);
            valores += QStringLiteral(", :") + QString::fromLatin1(c);
        }
        return QStringLiteral(
                   "INSERT INTO VORNA_MAT.ITEM_ENTRADA (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, SEQUENCIAL_NOTA_ENTRADA, "
                   "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, IPI, ICMS, PERCENTUAL_DESCONTO, PERCENTUAL_ACRESCIMO, "
                   "VALOR_DESCONTO, VALOR_ACRESCIMO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE_CONVERSAO, REDUCAO_ICMS, "
                   "CREDITA_IPI, CREDITA_ICMS, VALOR_MERCADORIA, VALOR_IPI, SEQUENCIAL_ITEM_ENTRADA, "
                   "VALOR_UNITARIO_ITEM, PERCENTUAL_DESCONTO_ITEM, VALOR_DESCONTO_ITEM, UNIDADE_ENTRADA, QUANTIDADE_UND, "
                   "APLICACAO_DIRETA, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, CREDITA_PIS, "
                   "CREDITA_COFINS, ALIQUOTA_PIS, ALIQUOTA_COFINS, BASE_CALCULO_ICMS, ALIQUOTA_ICMS_NFE, "
                   "VALOR_ICMS_NFE, BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST, VALOR_ICMS_ST, SITUACAO_TRIBUTARIA_IPI, "
                   "BASE_CALCULO_IPI, ALIQUOTA_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, "
                   "BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS, VALOR_PIS_NFE, BASE_CALCULO_COFINS, "
                   "ALIQUOTA_PERCENTUAL_COFINS, VALOR_COFINS_NFE, DESCONTO_NOTA, ACRESCIMO_NOTA, CREDITA_ICMS_ST, "
                   "ALIQUOTA_REDUCAO_ICMS_ST, VALOR_FRETE, CODIGO_TIPO_CREDITO, CODIGO_BASE_CREDITO, "
                   "CREDITO_PRESUMIDO_PIS_COFINS, BASE_CALCULO_ISS, ALIQUOTA_ISS, VALOR_ISS, DESPESAS_ACESSORIAS, "
                   "TRIBUTACAO_ALTERADA_MANUAL, NUMERO_PARCELA_CIAP_BEM, VALOR_ORIGINAL_CIAP_BEM, DESPESAS_ADUANEIRAS, "
                   "BASE_CALCULO_IMPORTACAO, VALOR_IMPOSTO_IMPORTACAO, IOF, VALOR_IPI_NFE, LIBERADO_VALOR_ICMS_NFE, "
                   "LIBERADO_VALOR_IPI_NFE, LIBERADO_VALOR_ISS, IMPOSTO_AUTOMATICO, SEQUENCIAL_NOTA_SAIDA, "
                   "QUANTIDADE_CAIXA, ID_PARAMETRO_IMP_ENT_ICMS, ID_PARAMETRO_IMP_ENT_IPI, "
                   "ID_PARAMETRO_IMP_ENT_PISCOFINS, BASE_CALCULO_ICMS_ST_RETIDO, ALIQUOTA_ICMS_ST_RETIDO, "
                   "ALIQUOTA_RED_ICMS_ST_RETIDO, FORMATO_ICMS_ST_RETIDO, VALOR_ICMS_ST_RETIDO, LIBERADO_VALOR_PIS_NFE, "
                   "LIBERADO_VALOR_COFINS_NFE, BASE_CALCULO_FCP_ST, ALIQUOTA_CALCULO_FCP_ST, VALOR_FCP_ST, "
                   "BASE_CALCULO_FCP_ST_RET, ALIQUOTA_CALCULO_FCP_ST_RET, VALOR_FCP_ST_RET, ALIQUOTA_IBS_UF_GOV, "
                   "VALOR_IBS_UF_GOV, ALIQUOTA_IBS_MUN_GOV, VALOR_IBS_MUN_GOV, ALIQUOTA_CBS_GOV, VALOR_CBS_GOV") +
               colunas +
               QStringLiteral(
                   ") VALUES (:ALMOX, :MATERIAL, :NOTA, :QTD, :UNIT, :TOTAL, :IPI, :ICMS, 0, 0, 0, 0, :UNIDADE, "
                   ":QTD_CONV, :REDUCAO, :CRED_IPI, :CRED_ICMS, :MERCADORIA, :VALOR_IPI, :SEQ, :UNIT_ITEM, 0, "
                   ":DESCONTO, :UNID_ENTRADA, :QTD_UND, :APLICACAO, :CFOP, :CST, :CRED_PIS, :CRED_PIS, :ALIQ_PIS, "
                   ":ALIQ_COFINS, :BASE_ICMS, :ICMS, :VALOR_ICMS, :BASE_ST, :ALIQ_ST, :VALOR_ST, :CST_IPI, :BASE_IPI, "
                   ":ALIQ_IPI, :CST_PIS, :CST_PIS, :BASE_PIS, :ALIQ_PIS, :VALOR_PIS, :BASE_COFINS, :ALIQ_COFINS, "
                   ":VALOR_COFINS, 0, 0, :CRED_ST, :RED_ST, :FRETE, "
                   "(SELECT MIN(T.CODIGO_TIPO_CREDITO) FROM VORNA_FIS.TIPO_CREDITO_CFOP T WHERE "
                   "T.CODIGO_NATUREZA_OPERACAO = :CFOP_T), (SELECT MIN(B.CODIGO_BASE_CREDITO) FROM "
                   "VORNA_FIS.BASE_CREDITO_CFOP B WHERE B.CODIGO_NATUREZA_OPERACAO = :CFOP_B), 0, 0, 0, 0, :DESPESAS, "
                   "0, 0, 0, 0, 0, 0, 0, :VALOR_IPI, :AUTOMATICO, :AUTOMATICO, :AUTOMATICO, :AUTOMATICO, :REMESSA, "
                   ":CAIXA, :R_ICMS, :R_IPI, :R_PISCOFINS, :BASE_CALCULO_ICMS_ST_RETIDO, :ALIQUOTA_ICMS_ST_RETIDO, "
                   ":ALIQUOTA_RED_ICMS_ST_RETIDO, :FORMATO_ICMS_ST_RETIDO, :VALOR_ICMS_ST_RETIDO, 0, 0, "
                   ":BASE_CALCULO_FCP_ST, :ALIQUOTA_CALCULO_FCP_ST, :VALOR_FCP_ST, :BASE_CALCULO_FCP_ST_RET, "
                   ":ALIQUOTA_CALCULO_FCP_ST_RET, :VALOR_FCP_ST_RET, :GOV, :GOV, :GOV, :GOV, :GOV, :GOV") +
               valores + u')';
    }();
    return sql;
}

} // namespace

// Each tax situation looked up once per save, whatever the number of items.
class SituacoesDaGravacao {
public:
    explicit SituacoesDaGravacao(double empresa) : empresa_(empresa) {}
    const std::vector<QVariant>& Ipi(const QString& codigo)
    {
        return Busca(ipis_,
                     QStringLiteral("SELECT CODIGO_TIPO_TRIBUTACAO, CODIGO_SITUACAO_IPI FROM "
                                    "VORNA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE LPAD(CODIGO_SITUACAO_IPI, 3, '0') = :C"),
                     GravPad3(codigo));
    }
    const std::vector<QVariant>& Icms(const QString& codigo)
    {
        return Busca(icmss_,
                     QStringLiteral("SELECT CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA FROM "
                                    "VORNA_FIS.SITUACAO_TRIBUTARIA WHERE LPAD(CODIGO_SITUACAO_TRIBUTARIA, 3, '0') = :C"),
                     GravPad3(codigo));
    }
    const std::vector<QVariant>& PisCofins(const QString& codigo)
    {
        return Busca(pisCofinss_,
                     QStringLiteral("SELECT S.CODIGO_TIPO_TRIBUTACAO, NVL(S.TRIBUTADO_ALIQUOTA_ZERO, 0), "
                                    "NVL(S.INCIDE_CUSTO_MEDIO, 0) FROM VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S "
                                    "WHERE S.CODIGO_SITUACAO_PIS_COFINS = :C"),
                     codigo);
    }

private:
    using Cache = std::map<QString, std::vector<QVariant>>;
    const std::vector<QVariant>& Busca(Cache& cache, const QString& sql, const QString& codigo)
    {
        auto it = cache.find(codigo);
        if (it == cache.end()) {
            data::Params p;
            GravP(p, "C", codigo);
            if (sql.contains(u":E"))
                GravP(p, "E", empresa_);
            const auto l = GravLinhas(sql, p);
            it = cache.emplace(codigo, l.empty() ? std::vector<QVariant>{} : l.front()).first;
        }
        return it->second;
    }
    double empresa_;
    Cache ipis_, icmss_, pisCofinss_;
};

// The item row's taxes as the invoice keeps them: the situations the
// register knows, the document's bases and values, and what the automatic
// entry taxes work out where the document is silent.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::TributosGravados
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::TributosDoItem(SituacoesDaGravacao& situacoes, bool cte)
{
    MemTable& aux = *RxMemoryDataAux;
    const auto r2 = [](double v) { return GravCentavos(v); };
    TributosGravados t;
    const double valor = aux.FieldByName(u"ProdutoValor").AsFloat();
    const double desconto = aux.FieldByName(u"DescontoItem").AsFloat();
    const double reserva = r2(valor) - r2(desconto) + r2(aux.FieldByName(u"DespesasAcessorias").AsFloat()) +
                           r2(aux.FieldByName(u"ValorFrete").AsFloat());
    t.mercadoria = valor - desconto;

    // IPI. The register may keep two-digit codes while the learned table
    // keeps three: compared padded, and the item takes the register's own
    // spelling, which the close looks up as it is.
    t.ipiPara = aux.FieldByName(u"IpiPara").AsString();
    const auto& ipi = situacoes.Ipi(t.ipiPara);
    if (!ipi.empty())
        t.ipiPara = TextoDe(ipi[1]);
    t.valorIpi = aux.FieldByName(u"ValorIPI").AsFloat();
    if (ipi.empty() || NumeroDe(ipi[0]) == 1) {
        t.aliqIpi = aux.FieldByName(u"AliquotaIPI").AsFloat();
        t.baseIpi = cte ? valorTotalGravado_ : aux.FieldByName(u"BaseCalculoIPI").AsFloat();
        if (!cte && t.baseIpi == 0)
            t.baseIpi = reserva;
    }
    // The IPI the document charges is the one owed, to the cent; only a
    // rate the rules gave without a value is worked out.
    if (t.aliqIpi > 0 && t.valorIpi == 0)
        t.valorIpi = r2(t.aliqIpi * t.baseIpi / 100);

    // ICMS
    t.icmsPara = aux.FieldByName(u"IcmsPara").AsString();
    const auto& icms = situacoes.Icms(t.icmsPara);
    t.aliqIcms = aux.FieldByName(u"AliquotaIcms").AsFloat();
    t.valorIcms = aux.FieldByName(u"ValorIcms").AsFloat();
    if (!icms.empty() && NumeroDe(icms[0]) != 1)
        t.aliqIcms = t.valorIcms = 0;
    t.creditaSt = !icms.empty() && NumeroDe(icms[1]) == 1 ? 1 : 0;
    // The document's base, reduced as it says; a document that states no
    // base (an exempt or simplified-regime item) gets none. Only under
    // the automatic entry taxes does an item whose document is silent on
    // the base start from its value (a CT-e's: the service's).
    t.baseIcms = aux.FieldByName(u"BaseCalculoIcms").AsFloat();
    if (vImpostoEntradaAutomatico && t.baseIcms == 0)
        t.baseIcms = cte ? valorTotalGravado_ : reserva;

    // PIS/COFINS
    t.cofinsPara = aux.FieldByName(u"CofinsPara").AsString();
    const auto& pc = situacoes.PisCofins(t.cofinsPara);
    t.aliqPis = aux.FieldByName(u"AliquotaPis").AsFloat();
    t.aliqCofins = aux.FieldByName(u"AliquotaCofins").AsFloat();
    t.valorPis = aux.FieldByName(u"ValorPIS").AsFloat();
    t.valorCofins = aux.FieldByName(u"ValorCofins").AsFloat();
    if (!pc.empty() && (NumeroDe(pc[0]) != 1 || NumeroDe(pc[1]) == 1))
        t.aliqPis = t.aliqCofins = t.valorPis = t.valorCofins = 0;
    else
        t.creditaPisCofins = !pc.empty() && NumeroDe(pc[0]) == 1 && NumeroDe(pc[2]) == 1 ? 1 : 0;
    t.basePis = aux.FieldByName(u"BaseCalculoPIS").AsFloat();
    t.baseCofins = aux.FieldByName(u"BaseCalculoCofins").AsFloat();
    if (!cte) {
        if (t.basePis == 0)
            t.basePis = reserva;
        if (t.baseCofins == 0)
            t.baseCofins = reserva;
    }
    t.baseSt = aux.FieldByName(u"BaseCalculoIcmsST").AsFloat();
    if (regrasGravacao_.basesZeradasPeloLiquido)
        for (double* base : {&t.basePis, &t.baseCofins, &t.baseIcms, &t.baseSt, &t.baseIpi})
            if (*base == 0)
                *base = t.mercadoria;
    // Under the automatic entry taxes an item whose document states no
    // ICMS value gets it from the row's rate and reduction (the rule's
    // where the document is silent), as the item form works them out, so
    // a taxed item does not reach the books without its ICMS.
    if (vImpostoEntradaAutomatico && t.aliqIcms > 0 && t.valorIcms == 0) {
        t.baseIcms = r2(t.baseIcms - r2(t.baseIcms * aux.FieldByName(u"ReducaoIcms").AsFloat() / 100));
        t.valorIcms = r2(t.baseIcms * t.aliqIcms / 100);
    }
    if (t.aliqPis > 0)
        t.valorPis = r2(t.aliqPis * t.basePis / 100);
    if (t.aliqCofins > 0)
        t.valorCofins = r2(t.aliqCofins * t.baseCofins / 100);
    return t;
}

// The values of the item insert, from the row and its worked-out taxes.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ParametrosDoItem(data::Params& p, const TributosGravados& t,
                                                                double sequencial, double chave, bool ibsCbs)
{
    MemTable& aux = *RxMemoryDataAux;
    const double valor = aux.FieldByName(u"ProdutoValor").AsFloat();
    const double convertida = aux.FieldByName(u"QuantidadeConvertida").AsFloat();
    GravP(p, "ALMOX", aux.FieldByName(u"CodigoAlmoxarifado").AsFloat());
    GravP(p, "MATERIAL", aux.FieldByName(u"ProdutoPara").AsFloat());
    GravP(p, "NOTA", sequencial);
    GravP(p, "QTD", convertida > 0 ? convertida : 0.0);
    GravP(p, "UNIT", convertida > 0 ? valor / convertida : aux.FieldByName(u"ProdutoUnitario").AsFloat());
    // The item as charged: its goods net of its discount, with the IPI and
    // the ICMS-ST it bears, as the item form keeps it.
    GravP(p, "TOTAL", t.mercadoria + t.valorIpi + aux.FieldByName(u"ValorIcmsST").AsFloat());
    GravP(p, "IPI", aux.FieldByName(u"AliquotaIPI").AsFloat());
    GravP(p, "ICMS", t.aliqIcms);
    GravP(p, "UNIDADE", aux.FieldByName(u"UnidadeMaterial").AsString());
    const double documento = convertida > 0 ? aux.FieldByName(u"ProdutoQtde").AsFloat() : 0.0;
    GravP(p, "QTD_CONV", documento);
    GravP(p, "QTD_UND", quantidadeEstoquePelaCategoria_
                            ? retornaQtd(aux.FieldByName(u"ProdutoPara").AsFloat(), documento,
                                         convertida > 0 ? convertida : 0.0, aux.FieldByName(u"UnidadeMaterial").AsString())
                            : (convertida > 0 ? convertida : 0.0));
    GravP(p, "REDUCAO", aux.FieldByName(u"ReducaoIcms").AsFloat());
    GravP(p, "CRED_IPI", V_Categoria_CreditaIPI);
    GravP(p, "CRED_ICMS", V_Categoria_CreditaICMS);
    GravP(p, "MERCADORIA", t.mercadoria);
    GravP(p, "VALOR_IPI", t.valorIpi);
    GravP(p, "SEQ", chave);
    GravP(p, "UNIT_ITEM", aux.FieldByName(u"ProdutoUnitario").AsFloat());
    GravP(p, "DESCONTO", aux.FieldByName(u"DescontoItem").AsFloat());
    GravP(p, "UNID_ENTRADA", aux.FieldByName(u"UnidadeEstoque").AsString());
    GravP(p, "APLICACAO", aux.FieldByName(u"AplicacaoDireta").AsInteger());
    GravP(p, "CFOP", aux.FieldByName(u"CfopPara").AsString());
    // Typed apart: the server deduces each place's type on its own.
    GravP(p, "CFOP_T", aux.FieldByName(u"CfopPara").AsString());
    GravP(p, "CFOP_B", aux.FieldByName(u"CfopPara").AsString());
    GravP(p, "CST", t.icmsPara);
    GravP(p, "CRED_PIS", t.creditaPisCofins);
    GravP(p, "ALIQ_PIS", t.aliqPis);
    GravP(p, "ALIQ_COFINS", t.aliqCofins);
    GravP(p, "BASE_ICMS", t.baseIcms);
    GravP(p, "VALOR_ICMS", t.valorIcms);
    GravP(p, "BASE_ST", t.baseSt);
    GravP(p, "ALIQ_ST", aux.FieldByName(u"AliquotaIcmsST").AsFloat());
    GravP(p, "VALOR_ST", aux.FieldByName(u"ValorIcmsST").AsFloat());
    GravP(p, "CST_IPI", t.ipiPara);
    GravP(p, "BASE_IPI", t.baseIpi);
    GravP(p, "ALIQ_IPI", t.aliqIpi);
    GravP(p, "CST_PIS", t.cofinsPara);
    GravP(p, "BASE_PIS", t.basePis);
    GravP(p, "VALOR_PIS", t.valorPis);
    GravP(p, "BASE_COFINS", t.baseCofins);
    GravP(p, "VALOR_COFINS", t.valorCofins);
    GravP(p, "CRED_ST", t.creditaSt);
    GravP(p, "RED_ST", aux.FieldByName(u"ReducaoIcms").AsFloat());
    GravP(p, "FRETE", aux.FieldByName(u"ValorFrete").AsFloat());
    GravP(p, "DESPESAS", aux.FieldByName(u"DespesasAcessorias").AsFloat());
    GravP(p, "AUTOMATICO", vImpostoEntradaAutomatico ? 0 : 1);
    GravP(p, "REMESSA", vRealizaApontamentoRetornoNotaRemessa == 1 && aux.FieldByName(u"SequencialNotaSaida").AsFloat() != 0
                            ? aux.FieldByName(u"SequencialNotaSaida").Value()
                            : GravNulo());
    GravP(p, "CAIXA", aux.FieldByName(u"QtdeCxPc").Value());
    GravGrupo(p, aux, kRegrasDoItem, vImpostoEntradaAutomatico);
    GravGrupo(p, aux, kItemStRetido, true);
    GravGrupo(p, aux, kItemIbs, ibsCbs);
    GravP(p, "GOV", ibsCbs ? QVariant(0) : GravNulo());
}

double TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::retornaQtd(double codigoMaterial, double produtoQtde,
                                                           double qtdeConvertida, const QString& unidade)
{
    if (calcula_qtd != 0)
        return qtdeConvertida;
    const auto linhas = GravLinhas(
        QStringLiteral("SELECT VORNA_MAT.F_FATOR_CONVERSAO_COMPRA(:MATERIAL, :UNIDADE) FATOR_CONVERSAO FROM DUAL"),
        {{"MATERIAL", qlonglong(codigoMaterial)}, {"UNIDADE", unidade}});
    const double fator = linhas.empty() || linhas[0].empty() ? 0.0 : linhas[0][0].toDouble();
    return fator * produtoQtde;
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaItens(double sequencial, data::SequenceBlock& chaves,
                                                          data::SequenceBlock& chavesParametro)
{
    data::Database& db = BancoImportacao();
    MemTable& aux = *RxMemoryDataAux;
    const bool cte = vTipoDocumentoXML == u"CTe";
    const int devolucao = q_CategoriaEntrada->Active() ? q_CategoriaEntrada->FieldByName(u"DEVOLUCAO").AsInteger() : 0;
    const QVariant inicio = core::LeConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA"));
    const QVariant vigor = core::LeConfiguracao(QStringLiteral("INICIO_VIGOR_REF_TRIBUTARIA"));
    const bool ibsCbs = !vigor.isNull() && devolucao == 0 &&
                        (inicio.isNull() || edt_DataEmi->Date() >= inicio.toDateTime().date());
    vTributacaoIBSCBS = ibsCbs;
    btnVisualizaRegrasImpostos->SetVisible(vImpostoEntradaAutomatico);
    bool aprendeu = false;
    SituacoesDaGravacao situacoes(CodigoEmpresa);
    for (aux.First(); !aux.Eof(); aux.Next()) {
        const double material = aux.FieldByName(u"ProdutoPara").AsFloat();
        const double almox = aux.FieldByName(u"CodigoAlmoxarifado").AsFloat();
        if (!validaAlmoxarifadoMaterial(almox, material))
            throw EAbort();
        validaUnidadeMedida(aux.FieldByName(u"UnidadeMaterial").AsString());
        const TributosGravados tributos = TributosDoItem(situacoes, cte);
        data::Params p;
        ParametrosDoItem(p, tributos, sequencial, chaves.Next(), ibsCbs);
        db.ExecSQL(SqlItemEntrada(), p);
        // At most one parameter row per save, learned only if the save stays.
        if (cte && !aprendeu)
            aprendeu = gravaParametrosCte(p, chavesParametro);
    }
    return aprendeu;
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::gravaParametrosCte(const data::Params& item, data::SequenceBlock& chaves)
{
    const double categoria = SeqCategoriaEntrada.toDouble();
    const QString descricao = RxMemoryDataAux->FieldByName(u"ProdutoDescricao").AsString().toUpper();
    if (!GravLinhas(QStringLiteral("SELECT 1 FROM VORNA_MAT.PARAMETRO_IMPORT_XML_CTE WHERE SEQUENCIAL_CATEGORIA_ENTRADA = "
                                 ":CAT AND UPPER(MATERIAL_DESCRICAO_DE) = :D"),
                  {{"CAT", categoria}, {"D", descricao}})
             .empty())
        return false;
    const auto v = [&](const char* nome) { return item.FindParam(QString::fromLatin1(nome))->Value(); };
    data::Params p;
    GravP(p, "ID", chaves.Next());
    GravP(p, "CAT", categoria);
    GravP(p, "D", descricao);
    GravP(p, "M", v("MATERIAL"));
    GravP(p, "U", v("UNIDADE"));
    GravP(p, "CST", v("CST"));
    GravP(p, "AICMS", v("ICMS"));
    GravP(p, "CIPI", v("CST_IPI"));
    GravP(p, "AIPI", v("ALIQ_IPI"));
    GravP(p, "CPC", v("CST_PIS"));
    GravP(p, "APIS", v("ALIQ_PIS"));
    GravP(p, "ACOF", v("ALIQ_COFINS"));
    BancoImportacao().ExecSQL(
        QStringLiteral("INSERT INTO VORNA_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, "
                       "SEQUENCIAL_CATEGORIA_ENTRADA, MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, "
                       "ALIQUOTA_ICMS, CST_IPI, ALIQUOTA_IPI, CST_PIS_COFINS, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (:ID, "
                       ":CAT, :D, :M, :U, :CST, :AICMS, :CIPI, :AIPI, :CPC, :APIS, :ACOF)"),
        p);
    return true;
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CategoriaComViagem() const
{
    return q_CategoriaEntrada->Active() && q_CategoriaEntrada->FieldByName(u"UTILIZA_DESPESA_VIAGEM").AsInteger() == 1;
}

int TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LinhasComViagem()
{
    if (!CategoriaComViagem())
        return 0;
    MemTable& c = *RxMDistribuicaoCusto;
    c.SetFiltered(false);
    int n = 0;
    for (c.First(); !c.Eof(); c.Next())
        n += c.FieldByName(u"ID_VIAGEM").AsFloat() != 0 ? 1 : 0;
    return n;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaCustos(double sequencial, data::SequenceBlock& chaves,
                                                          data::SequenceBlock& despesas)
{
    MemTable& c = *RxMDistribuicaoCusto;
    c.SetFiltered(false);
    const bool viagem = CategoriaComViagem();
    // Each line hangs on the item of its material (and warehouse) just
    // written, as the detail form and the close read them by item.
    for (c.First(); !c.Eof(); c.Next()) {
        const double linha = chaves.Next();
        data::Params p;
        GravP(p, "ID", linha);
        GravP(p, "M", c.FieldByName(u"ProdutoPara").AsFloat());
        const double almox = c.FieldByName(u"CodigoAlmoxarifado").AsFloat();
        GravP(p, "A", almox != 0 ? almox : ultimoAlmoxarifado_);
        GravP(p, "SEQ", sequencial);
        const double objeto = c.FieldByName(u"CodigoObjetoCusto").AsString().toDouble();
        GravP(p, "OBJ", objeto != 0 ? QVariant(objeto) : GravNulo());
        GravP(p, "EMP", !c.FieldByName(u"CODIGO_EMPENHO").IsNull() ? c.FieldByName(u"CODIGO_EMPENHO").Value()
                                                                    : c.FieldByName(u"CodigoContaContabil").Value());
        GravP(p, "BEM", c.FieldByName(u"ID_BEM").AsFloat() != 0 ? c.FieldByName(u"ID_BEM").Value() : GravNulo());
        GravP(p, "V", c.FieldByName(u"Valor").AsFloat());
        GravP(p, "VIAGEM", viagem && c.FieldByName(u"ID_VIAGEM").AsFloat() != 0 ? c.FieldByName(u"ID_VIAGEM").Value()
                                                                                 : GravNulo());
        BancoImportacao().ExecSQL(
            QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                           "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, "
                           "CODIGO_EMPENHO, ID_BEM, VALOR, ID_VIAGEM, SEQUENCIAL_ITEM_ENTRADA) VALUES (:ID, :M, :A, :SEQ, :OBJ, :EMP, "
                           ":BEM, :V, :VIAGEM, COALESCE((SELECT MIN(I.SEQUENCIAL_ITEM_ENTRADA) FROM "
                           "VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQ AND I.CODIGO_MATERIAL = :M "
                           "AND I.CODIGO_ALMOXARIFADO = :A), (SELECT MIN(I.SEQUENCIAL_ITEM_ENTRADA) FROM "
                           "VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQ AND I.CODIGO_MATERIAL = "
                           ":M)))"),
            p);
        if (viagem && c.FieldByName(u"ID_VIAGEM").AsFloat() != 0)
            GravaDespesaViagem(linha, despesas);
    }
}

// The trip is charged with the cost line, so the fleet sees the expense on
// the trip's statement and may take it from the driver's advance.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaDespesaViagem(double linha, data::SequenceBlock& despesas)
{
    MemTable& c = *RxMDistribuicaoCusto;
    const double objeto = c.FieldByName(u"CodigoObjetoCusto").AsString().toDouble();
    data::Params p;
    GravP(p, "VIAGEM", c.FieldByName(u"ID_VIAGEM").Value());
    GravP(p, "LINHA", linha);
    GravP(p, "ADI", c.FieldByName(u"VIAGEM_DESCONTAR_ADIANTAMENTO").AsFloat());
    GravP(p, "V", c.FieldByName(u"Valor").AsFloat());
    GravP(p, "CC", c.FieldByName(u"CodigoCC").Value());
    GravP(p, "OBJ", objeto != 0 ? QVariant(objeto) : GravNulo());
    GravP(p, "FORN", codigo_fornecedor);
    GravP(p, "BEM", c.FieldByName(u"ID_BEM").Value());
    GravP(p, "QTD", c.FieldByName(u"QUANTIDADE_OS_MANUTENCAO").Value());
    GravP(p, "COM", c.FieldByName(u"VIAGEM_DESCONTAR_COMISSAO").AsFloat());
    const long long tocadas = BancoImportacao().ExecSQL(
        QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_DESPESA SET DESCONTA_ADIANTAMENTO = :ADI, DESPESA_VALOR = :V, "
                       "CODIGO_CONTA_CONTABIL = :CC, CODIGO_OBJETO_CUSTO = :OBJ, CODIGO_FORNECEDOR = :FORN, ID_BEM = "
                       ":BEM, QUANTIDADE = :QTD, DEDUZIR_COMISSAO_MOTORISTA = :COM WHERE ID_CTE_VIAGEM = :VIAGEM AND "
                       "ID_OBJETO_CUSTO_ITEM_ENTRADA = :LINHA AND ORIGEM = 'CI'"),
        p);
    if (tocadas > 0)
        return;
    GravP(p, "ID", despesas.Next());
    BancoImportacao().ExecSQL(
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, "
                       "ID_OBJETO_CUSTO_ITEM_ENTRADA, DESCONTA_ADIANTAMENTO, DESPESA_VALOR, CODIGO_CONTA_CONTABIL, "
                       "CODIGO_OBJETO_CUSTO, CODIGO_FORNECEDOR, ID_BEM, QUANTIDADE, DEDUZIR_COMISSAO_MOTORISTA, ORIGEM) "
                       "VALUES (:ID, :VIAGEM, :LINHA, :ADI, :V, :CC, :OBJ, :FORN, :BEM, :QTD, :COM, 'CI')"),
        p);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaOrdensCompra(double sequencial)
{
    const QString memo = Memo_OrdemCompra->Text().trimmed();
    if (memo.isEmpty())
        return;
    data::Database& db = BancoImportacao();
    const QVariant inicio = core::LeConfiguracao(QStringLiteral("INICIO_BAIXA_OC_FECHAMENTO"));
    for (const QString& linha : memo.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList partes = linha.trimmed().split(u'/');
        if (partes.size() != 2)
            continue;
        const auto ordens = GravLinhas(QStringLiteral("SELECT ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA FROM "
                                                    "VORNA_MAT.ORDEM_COMPRA WHERE ANO_ORDEM_COMPRA = :A AND "
                                                    "NUMERO_ORDEM_COMPRA = :N"),
                                     {{"A", partes[0].toDouble()}, {"N", partes[1].toDouble()}});
        for (const auto& o : ordens) {
            data::Params p;
            GravP(p, "SEQ", sequencial);
            GravP(p, "A", o[0]);
            GravP(p, "N", o[1]);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, "
                                      "SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES "
                                      "(VORNA_MAT.SQ_ORDEM_COMPRA_ENTREGUE.NEXTVAL, :SEQ, :A, :N)"),
                       p);
            if (inicio.isNull() || edt_Data->Date() < inicio.toDateTime().date()) {
                data::Params q;
                GravP(q, "SEQ", sequencial);
                db.ExecSQL(QStringLiteral("BEGIN vorna_mat.pkg_nota_entrada.AtualizaOrdemCompra(:SEQ); END;"), q);
            }
        }
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ConfereAdiantamentoVinculado(double sequencial) const
{
    // What the invoice's own payables already settle (withheld taxes apart).
    const auto pago = GravLinhas(QStringLiteral("SELECT NVL(SUM(VN.VALOR_PAGO), 0) FROM VORNA_MAT.VENCIMENTOS_NOTA VN "
                                                "JOIN VORNA_FIN.TITULO_PAGAR TP ON TP.SEQUENCIAL_TITULO_PAGAR = "
                                                "VN.SEQUENCIAL_TITULO_PAGAR WHERE VN.SEQUENCIAL_NOTA_ENTRADA = :SEQ AND "
                                                "TP.SEQUENCIAL_TRIBUTACAO_ENTRADA IS NULL"),
                                 {{"SEQ", sequencial}});
    const Decimal soma = Decimal::FromDouble(pago.empty() ? 0.0 : NumeroDe(pago.front()[0]));
    const Decimal total = Decimal::FromDouble(nValotTotalNF);
    if (soma.IsZero() && total.IsZero())
        GravFalha(nNF + QStringLiteral("Atenção! Não é possível adicionar título, pois o valor total da nota é igual a "
                                       "zero!"));
    if (soma > total)
        GravFalha(nNF + QStringLiteral("Atenção! Não é possível adicionar título, pois a somatória dos títulos é "
                                       "superior ao valor total da nota!"));
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaTitulos(double sequencial, data::SequenceBlock& chaves)
{
    if (RxMTitulos->IsEmpty())
        return;
    const QVariant empresaLocal = EmpresaLocalDosTitulos();
    int posicao = 0;
    for (const auto& [vencimento, recno] : TitulosPorVencimento()) {
        ++posicao;
        GravVaiPara(*RxMTitulos, recno);
        const QVariant fornecedor = RxMTitulos->FieldByName(u"Fornecedor").Value();
        VerificaFornecedorDoTitulo(fornecedor);
        double chaveTitulo = 0;
        if (RxMTitulos->FieldByName(u"Adiantamento").AsInteger() == 1) {
            chaveTitulo = RxMTitulos->FieldByName(u"SequencialTitulo").AsFloat();
            VinculaAdiantamento(sequencial, chaveTitulo);
        } else {
            const QVariant especie = EspecieDosTitulos();
            chaveTitulo = chaves.Next();
            InsereTitulo(sequencial, chaveTitulo, especie, vencimento, fornecedor, posicao, empresaLocal);
        }
        GeraCustoDoTitulo(sequencial, chaveTitulo, vencimento, RxMTitulos->FieldByName(u"Aprovado").AsInteger() == 1);
    }
}

// The payables' local company: the clerk's collection place, else the invoice's company.
QVariant TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::EmpresaLocalDosTitulos() const
{
    const auto local = GravLinhas(QStringLiteral("SELECT CODIGO_EMPRESA_LOCAL FROM VORNA_FIN.PARAMETRO_LOCAL_COBRANCA "
                                                 "WHERE USUARIO = :U AND CODIGO_EMPRESA = :E"),
                                  {{"U", core::UsuarioAtual()}, {"E", CodigoEmpresa}});
    return local.empty() || local.front()[0].isNull() ? QVariant(CodigoEmpresa) : local.front()[0];
}

// Numbered in due-date order, the clerk's advances counted: each due date
// with the row it comes from.
std::vector<std::pair<QDate, int>> TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::TitulosPorVencimento()
{
    std::vector<std::pair<QDate, int>> ordem;
    int recno = 0;
    for (RxMTitulos->First(); !RxMTitulos->Eof(); RxMTitulos->Next())
        ordem.emplace_back(RxMTitulos->FieldByName(u"DataVencimento").AsDateTime().date(), ++recno);
    std::stable_sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return ordem;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::VerificaFornecedorDoTitulo(const QVariant& fornecedor)
{
    const auto entidade = GravLinhas(
        QStringLiteral("SELECT ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :F"), {{"F", fornecedor}});
    if (entidade.empty() || core::EntidadeAtiva(NumeroDe(entidade.front()[0])) == 0)
        GravFalha(PrefixoFalha() + QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o "
                                                  "Cadastro de Entidades! "));
}

// An advance the clerk chose is the invoice's from now on.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::VinculaAdiantamento(double sequencial, double chaveTitulo)
{
    data::Params p;
    GravP(p, "SEQ", sequencial);
    GravP(p, "T", chaveTitulo);
    BancoImportacao().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = :SEQ WHERE "
                                             "SEQUENCIAL_TITULO_PAGAR = :T"),
                              p);
    if (regrasGravacao_.confereAdiantamentosVinculados)
        ConfereAdiantamentoVinculado(sequencial);
}

// The species of the invoice's category, else the company's default, if the
// user may use it.
QVariant TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::EspecieDosTitulos()
{
    const QString usuario = core::UsuarioAtual().trimmed().toUpper();
    const auto permitida = [&](const QVariant& especie) {
        return NumeroDe(especie) != 0 &&
               !GravLinhas(QStringLiteral("SELECT 1 FROM VORNA_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = :S AND "
                                          "UPPER(TRIM(USUARIO)) = :U"),
                           {{"S", especie}, {"U", usuario}})
                    .empty();
    };
    const auto daCategoria = GravLinhas(QStringLiteral("SELECT SEQUENCIAL_ESPECIE_TITULO FROM "
                                                       "VORNA_MAT.CATEGORIA_NOTA_ENTRADA WHERE "
                                                       "SEQUENCIAL_CATEGORIA_ENTRADA = :C"),
                                        {{"C", edt_CategoriaEntrada->Text().trimmed().toDouble()}});
    if (!daCategoria.empty() && permitida(daCategoria.front()[0]))
        return daCategoria.front()[0];
    const auto padrao = GravLinhas(QStringLiteral("SELECT SEQUENCIAL_ESPECIE_DEFAULT FROM "
                                                  "VORNA_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :E"),
                                   {{"E", CodigoEmpresa}});
    if (!padrao.empty() && permitida(padrao.front()[0]))
        return padrao.front()[0];
    ui::Stop(*prompts_, QStringLiteral("Espécie de Título não permitida para o usuário! Verifique!"));
    return {};
}

// A payable of the invoice, numbered after it by its place among the due dates.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::InsereTitulo(double sequencial, double chaveTitulo,
                                                            const QVariant& especie, const QDate& vencimento,
                                                            const QVariant& fornecedor, int posicao,
                                                            const QVariant& empresaLocal)
{
    data::Params p;
    GravP(p, "T", chaveTitulo);
    GravP(p, "F", fornecedor);
    GravP(p, "EMISSAO", QDateTime(edt_Data->Date(), QTime(0, 0)));
    GravP(p, "VENC", QDateTime(vencimento, QTime(0, 0)));
    GravP(p, "V", Decimal::FromDouble(RxMTitulos->FieldByName(u"Valor").AsFloat()).Round(2).ToDouble());
    GravP(p, "N", Q(lido_.NumeroNota) + u'-' + QString::number(posicao));
    GravP(p, "S", especie);
    GravP(p, "E", CodigoEmpresa);
    GravP(p, "SEQ", sequencial);
    GravP(p, "LOCAL", empresaLocal);
    BancoImportacao().ExecSQL(
        QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_FORNECEDOR, "
                       "DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, VALOR_TITULO, "
                       "NUMERO_TITULO, MULTA, MORA_DIARIA, DESCONTO, VALOR_PAGO, SEQUENCIAL_ESPECIE_TITULO, "
                       "ORIGEM, ABATIMENTO, DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO, "
                       "DESCONTO_DIARIO, SEQUENCIAL_NOTA_ENTRADA, JUROS_MULTA, JUROS_MORA, "
                       "CODIGO_EMPRESA_LOCAL) VALUES (:T, :F, :EMISSAO, :VENC, :VENC, :V, :V, :N, 0, 0, 0, "
                       "0, :S, 'M', 0, 0, :E, 1, '.', 0, :SEQ, 0, 0, :LOCAL)"),
        p);
}

// The payable's cost rows; an approved payable is marked approved without
// passing the replication.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GeraCustoDoTitulo(double sequencial, double chaveTitulo,
                                                                 const QDate& vencimento, bool aprovado)
{
    data::Params p;
    GravP(p, "SEQ", sequencial);
    GravP(p, "T", chaveTitulo);
    GravP(p, "VENC", QDateTime(vencimento, QTime(0, 0)));
    if (aprovado)
        BancoImportacao().ExecSQL(
            QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQ, :T, :VENC); "
                           "VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; UPDATE VORNA_FIN.TITULO_PAGAR SET "
                           "SITUACAO_APROVACAO = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = :T AND "
                           "NVL(SITUACAO_APROVACAO, ' ') <> 'A'; VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"),
            p);
    else
        BancoImportacao().ExecSQL(
            QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQ, :T, :VENC); END;"), p);
}

namespace {

// The row of a referenced document, every column empty but its keys, its
// access key and TIPO "I" (not found).
data::Params LinhaReferencia(double id, double sequencial, const QVariant& chave)
{
    data::Params p;
    GravP(p, "ID", id);
    GravP(p, "SEQ", sequencial);
    GravP(p, "CHAVE", chave);
    GravP(p, "ENTRADA", GravNulo());
    GravP(p, "SAIDA", GravNulo());
    GravP(p, "PRODUTOR", GravNulo());
    GravP(p, "MODELO", GravNulo());
    GravP(p, "TIPO", QStringLiteral("I"));
    GravP(p, "NUMERO", GravNulo());
    GravP(p, "SERIE", GravNulo());
    GravP(p, "EMISSAO", GravNulo());
    return p;
}

void Poe(data::Params& p, const char* nome, const QVariant& valor)
{
    p.FindParam(QString::fromLatin1(nome))->SetValue(valor);
}

// The company's e-documents of the key: each one found links the row as an
// entry ("NE") or an exit ("NS"); whether any was found.
bool ReferenciaPorChave(data::Params& p, const QString& chave, double empresa, QString& tipoRelacionados)
{
    bool casou = false;
    const auto achados = GravLinhas(QStringLiteral("SELECT TIPO_DOCUMENTO, SEQUENCIAL_NOTA FROM "
                                                 "VORNA_NFE.NOTA_FISCAL WHERE CHAVE_ACESSO = :C AND "
                                                 "CODIGO_EMPRESA = :E"),
                                  {{"C", chave}, {"E", empresa}});
    for (const auto& doc : achados) {
        Poe(p, "MODELO", QStringLiteral("NFE"));
        Poe(p, "CHAVE", chave);
        if (NumeroDe(doc[0]) != 1) {
            Poe(p, "TIPO", QStringLiteral("E"));
            Poe(p, "ENTRADA", doc[1]);
            Poe(p, "SAIDA", GravNulo());
            tipoRelacionados = QStringLiteral("NE");
        } else {
            Poe(p, "TIPO", QStringLiteral("S"));
            Poe(p, "SAIDA", doc[1]);
            Poe(p, "ENTRADA", GravNulo());
            tipoRelacionados = QStringLiteral("NS");
        }
        casou = true;
    }
    return casou;
}

// A paper note the CT-e carries: the producer note of the livestock purchase
// it is, found by what the CT-e says of it; else the note as described. A
// value of "0" says nothing of the total.
void ReferenciaEmPapel(data::Params& p, data::MemTable& refs, const QString& modeloPapel)
{
    const QString texto = GravTexto(refs, u"DataEmissao");
    const QDate emissao = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    const QString valor = GravTexto(refs, u"Valor").trimmed();
    data::Params busca;
    GravP(busca, "EMISSAO", emissao.isValid() ? QVariant(QDateTime(emissao, QTime(0, 0))) : GravNulo());
    GravP(busca, "ESPECIE", GravTexto(refs, u"especie"));
    GravP(busca, "NOTA", refs.FieldByName(u"Nota").IsNull() ? GravNulo() : QVariant(GravCampo(refs, u"Nota")));
    GravP(busca, "SERIE", GravTexto(refs, u"serie"));
    QString sql = QStringLiteral("SELECT ID_NOTA_FISCAL_PRODUTOR FROM VORNA_PEC.NOTA_FISCAL_PRODUTOR WHERE "
                                 "CHAVE_ACESSO IS NULL AND TRUNC(DATA_EMISSAO) = :EMISSAO AND ESPECIE = "
                                 ":ESPECIE AND NUMERO_NOTA_FISCAL_PRODUTOR = :NOTA AND SERIE = :SERIE");
    if (valor != u"0") {
        bool numero = false;
        const double total = valor.toDouble(&numero);
        GravP(busca, "VALOR", numero ? QVariant(total) : GravNulo());
        sql += QStringLiteral(" AND VALOR_TOTAL = :VALOR");
    }
    const auto produtor = GravLinhas(sql, busca);
    Poe(p, "MODELO", modeloPapel);
    if (!produtor.empty()) {
        Poe(p, "PRODUTOR", produtor.back()[0]);
        Poe(p, "TIPO", QStringLiteral("R"));
    } else {
        Poe(p, "SERIE", GravTexto(refs, u"serie"));
        Poe(p, "NUMERO", refs.FieldByName(u"Nota").IsNull() ? GravNulo() : QVariant(GravCampo(refs, u"Nota")));
        Poe(p, "EMISSAO", emissao.isValid() ? QVariant(QDateTime(emissao, QTime(0, 0))) : GravNulo());
    }
}

} // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::gravaDocumentosReferenciados(double sequencial,
                                                                            data::SequenceBlock& chaves)
{
    if (!q_CategoriaEntrada->Active() || q_CategoriaEntrada->FieldByName(u"RELACIONAR_DOCUMENTOS").AsInteger() != 1)
        return;
    data::Database& db = BancoImportacao();
    const bool emPapel = regrasGravacao_.referenciasEmPapel;
    QString tipoRelacionados = QStringLiteral("NE");
    bool casou = false;
    data::MemTable& refs = *RxMemoryDocRelacionados;
    for (refs.First(); !refs.Eof(); refs.Next()) {
        const QString chave = GravTexto(refs, u"chaveacesso");
        data::Params p = LinhaReferencia(chaves.Next(), sequencial, emPapel ? GravNulo() : QVariant(chave));
        const QString modelo = GravTexto(refs, u"Mod").trimmed();
        const QString modeloPapel = modelo == u"1" || modelo == u"01"   ? QStringLiteral("NF")
                                    : modelo == u"4" || modelo == u"04" ? QStringLiteral("NFP")
                                                                        : QString();
        if (!emPapel || !chave.trimmed().isEmpty()) {
            if (ReferenciaPorChave(p, chave, CodigoEmpresa, tipoRelacionados))
                casou = true;
        } else if (!modeloPapel.isEmpty()) {
            ReferenciaEmPapel(p, refs, modeloPapel);
        } else {
            // Neither a key nor a model the company keeps: only the row itself.
            Poe(p, "TIPO", GravNulo());
        }
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                                  "SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA_RELACIONADA, NOTA_SAIDA_RELACIONADA, CHAVE_ACESSO, "
                                  "ID_NOTA_FISCAL_PRODUTOR, TIPO, MODELO, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO) VALUES "
                                  "(:ID, :SEQ, :ENTRADA, :SAIDA, :CHAVE, :PRODUTOR, :TIPO, :MODELO, :NUMERO, :SERIE, "
                                  ":EMISSAO)"),
                   p);
    }
    if (emPapel)
        return;
    if (casou) {
        data::Params p;
        GravP(p, "SEQ", sequencial);
        GravP(p, "T", tipoRelacionados);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = :T WHERE "
                                  "SEQUENCIAL_NOTA_ENTRADA = :SEQ"),
                   p);
    }
}

// ------------------------------------------------------------ after the commit

QStringList TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::EtapasDepoisDoCommit() const
{
    QStringList etapas;
    const bool fechaEConfirma = regrasGravacao_.conclusao == RegrasGravacao::Conclusao::FechaEConfirma;
    if (fechaEConfirma)
        etapas << kEtapaFechamento;
    if (MoveArquivoParaBackup)
        etapas << kEtapaBackup;
    if (fechaEConfirma && !vImportacaoMultiCTe && nEspecie.toUpper() == u"NFE")
        etapas << kEtapaConfirmacao;
    return etapas;
}

ResultadoConclusao TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ConcluiEtapas(double sequencial)
{
    ConclusaoImportacao conclusao;
    conclusao.sequencial = sequencial;
    conclusao.prompts = prompts_;
    conclusao.multiCte = vImportacaoMultiCTe;
    conclusao.cnpjDestinatario = CNPJDestinatario;
    conclusao.moveArquivo = MoveArquivoParaBackup;
    conclusao.antesDaEtapa = [this](const QString& etapa) { Etapa(etapa); };
    if (!vImportacaoMultiCTe)
        conclusao.duranteFechamento = [this](bool fechando) {
            pnlGerandoNota->SetVisible(fechando);
            if (!fechando)
                return;
            // Centred over the form while the close runs, so the clerk sees why it waits.
            pnlGerandoNota->SetLeft(width() / 2 - pnlGerandoNota->Width() / 2);
            pnlGerandoNota->SetTop(height() / 2 - pnlGerandoNota->Height() / 2);
            pnlGerandoNota->Widget()->raise();
            pnlGerandoNota->Widget()->repaint();
        };
    const ResultadoConclusao resultado = ConcluiEtapasPendentes(conclusao);
    vImportacaoComInconsistencia = resultado.inconsistente;
    if (DepoisDoCommit)
        ExecutaDepoisDoCommit(Q(lido_.NumeroNota), QStringLiteral("conclusão da importação"), DepoisDoCommit);
    return resultado;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AbreNotaGravada(double sequencial)
{
    // Nobody reviews an invoice of an unattended import.
    if (!abreNotaImportada || vImportacaoMultiCTe)
        return;
    ExecutaDepoisDoCommit(Q(lido_.NumeroNota), QStringLiteral("abertura da nota"),
                          [&] { abreNotaImportada(CodigoEmpresa, sequencial); });
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::DepoisDaGravacao(double sequencial)
{
    const QString numero = Q(lido_.NumeroNota);
    const ResultadoConclusao resultado = ConcluiEtapas(sequencial);
    if (!vImportacaoMultiCTe) {
        if (resultado.inconsistente)
            prompts_->Ask({.text = QStringLiteral("Documento ") + numero + QStringLiteral(" - Importado com inconsistências!"),
                           .caption = QStringLiteral("Atenção"),
                           .icon = ui::mtWarning});
        else
            prompts_->Ask({.text = QStringLiteral("Documento ") + numero + QStringLiteral(" - Dados Importados com sucesso."),
                           .caption = QStringLiteral("Informação"),
                           .icon = ui::mtInformation});
    } else if (resultado.inconsistente) {
        // Nobody saw the close's message: the row's text carries it.
        throw data::DataError(QStringLiteral("Erro ao importar nota ") + numero + QStringLiteral(" - ") +
                              resultado.motivo);
    }
    AbreNotaGravada(sequencial);
    importacaoConcluida_ = true;
    Close();
}

// The key's invoice was stored by an import that did not finish (it crashed,
// or a step after its commit failed): the steps it owes run now on what was
// stored, whatever this form holds, and the clerk is told so.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::RetomaImportacao(double sequencial)
{
    const QString numero = Q(lido_.NumeroNota);
    sequencialGravado_ = sequencial;
    const ResultadoConclusao resultado = ConcluiEtapas(sequencial);
    if (vImportacaoMultiCTe && resultado.inconsistente)
        throw data::DataError(QStringLiteral("Erro ao importar nota ") + numero + QStringLiteral(" - ") +
                              resultado.motivo);
    if (!vImportacaoMultiCTe) {
        const QString texto = QStringLiteral("Documento ") + numero +
                              QStringLiteral(" - A nota de entrada desta chave já estava gravada por uma importação "
                                             "que não terminou.\r") +
                              TextoDaConclusao(resultado, sequencial);
        prompts_->Ask({.text = texto,
                       .caption = QStringLiteral("Informação"),
                       .icon = resultado.inconsistente ? ui::mtWarning : ui::mtInformation});
    }
    AbreNotaGravada(sequencial);
    importacaoConcluida_ = true;
    Close();
}

// The earlier layouts' forms leave the invoice open: the clerk reviews it
// (the second generation opens it in the detail form) and closes it there.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ConcluiRevisao(double sequencial)
{
    Etapa(QStringLiteral("conclusao"));
    ConcluiEtapas(sequencial);
    const QString numero = Q(lido_.NumeroNota);
    const bool revisao = regrasGravacao_.conclusao == RegrasGravacao::Conclusao::AbreParaRevisao;
    prompts_->Ask({.text = revisao ? QStringLiteral("Documento ") + numero +
                                         QStringLiteral(" - Dados Importados com sucesso.")
                                   : QStringLiteral("Dados Importados com sucesso."),
                   .caption = QStringLiteral("Informação"),
                   .icon = ui::mtInformation});
    if (!revisao) {
        bool aplicacaoDireta = false;
        for (RxMemoryDataAux->First(); !RxMemoryDataAux->Eof(); RxMemoryDataAux->Next())
            aplicacaoDireta = aplicacaoDireta || RxMemoryDataAux->FieldByName(u"AplicacaoDireta").AsInteger() == 1;
        if (aplicacaoDireta)
            prompts_->Ask({.text = QStringLiteral("No documento importado existem itens de aplicação direta.\rAntes de "
                                                  "fechar esta nota de entrada deverá ser informado a distribuição de "
                                                  "custos do item."),
                           .caption = QStringLiteral("Importação XML"),
                           .icon = ui::mtInformation});
    } else {
        AbreNotaGravada(sequencial);
    }
    importacaoConcluida_ = true;
    Close();
}

}  // namespace ne::xml_import
